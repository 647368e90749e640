/*
 * Builds the show's assets from a fixed table of steps. Each step does one piece of work (a
 * texture, a model, the shaders, a render target or the precalculation) and then makes one
 * loading-screen update. LoadingSequence walks the table with an index, so a frame loop can call
 * step once per frame once nextFiles' files are present; loadShowAssets runs the whole table at
 * once. The first step makes the loading screen and progress bar that every later update draws on.
 * A step with a stage marks it on the timeline and sets the bar's status.
 */
#include "app/loading_sequence.h"

#include "app/show_assets.h"
#include "capture/loading_timeline.h"
#include "loading/loading_screen.h"
#include "platform/show_files.h"
#include "window/gl_window.h"

namespace {
constexpr int loadingUpdates = 35; // 34 in the table, the last after the music has started

using TextureSlot = std::optional<GLWrapper::Texture> ShowAssets::*;
using ModelSlot = std::unique_ptr<Model> ShowAssets::*;

// What one step does before its update.
enum class Work { none, begin, texture, slopes, model, shaders, frameTarget, glowTarget, precalc };

// Only the fields that its work kind uses are set. The slots are member pointers into ShowAssets,
// so one table can fill every destination.
struct Step {
    Work work = Work::none;
    const char* file = nullptr;
    TextureSlot texture = nullptr;
    ModelSlot model = nullptr;
    const char* stage = nullptr; // the status line set after the work
};

// The helpers below build table rows and leave the slots they do not use null.
constexpr Step texture(TextureSlot slot, const char* file, const char* stage = nullptr)
{
    return {Work::texture, file, slot, nullptr, stage};
}
// The bump shader reads the picture's slopes rather than its heights.
constexpr Step slopes(TextureSlot slot, const char* file) { return {Work::slopes, file, slot, nullptr, nullptr}; }
constexpr Step model(ModelSlot slot, const char* file, const char* stage = nullptr)
{
    return {Work::model, file, nullptr, slot, stage};
}
constexpr Step work(Work w, const char* stage = nullptr) { return {w, nullptr, nullptr, nullptr, stage}; }

// One row per loading-screen update. Two pictures and one model load
// without an update of their own: they share the next row's.
constexpr std::array steps{
    Step{Work::begin, showfiles::loadingScreen, nullptr, nullptr, "Textures"}, // 1
    work(Work::none),
    slopes(&ShowAssets::bumpmap, "data/bumpmap.jpg"),
    texture(&ShowAssets::doom, "data/doom.jpg"),
    texture(&ShowAssets::blue, "data/blue.jpg"),
    texture(&ShowAssets::c64_1, "data/c64_1.jpg"),
    texture(&ShowAssets::c64_2, "data/c64_2.jpg"),
    texture(&ShowAssets::c64_3, "data/c64_3.jpg"),
    texture(&ShowAssets::c64_4, "data/c64_4.jpg"),
    texture(&ShowAssets::c64_5, "data/c64_5.png"),
    texture(&ShowAssets::c64_6, "data/c64_6.jpg"),
    texture(&ShowAssets::door, "data/door.jpg"),
    texture(&ShowAssets::star, "data/star.jpg"),
    texture(&ShowAssets::greets, "data/greets.jpg"),
    texture(&ShowAssets::history, "data/history.png"),
    texture(&ShowAssets::credits, "data/credits.jpg"),
    texture(&ShowAssets::bottom, "data/bottom.png"),
    texture(&ShowAssets::vubar, "data/vubar.jpg"),
    texture(&ShowAssets::ansigirl, "data/ansigirl.jpg"),          // 19
    texture(&ShowAssets::rushed, "data/rushed.png", "Models..."), // 20
    model(&ShowAssets::spikeballA, "data/spikeball.ebr"),
    model(&ShowAssets::spikeballB, "data/spikeball.ebr"),
    model(&ShowAssets::slimyA, "data/slimy.ebr"),
    model(&ShowAssets::slimyB, "data/slimy.ebr"),
    model(&ShowAssets::rarkube, "data/rarkube.ebr"),
    model(&ShowAssets::hisphereA, "data/hisphere.ebr"),                       // 26
    model(&ShowAssets::hisphereB, "data/hisphere.ebr", "Setting up shaders"), // 27
    Step{Work::shaders, showfiles::shaders, nullptr, nullptr, "Render targets"},
    work(Work::none), // 29
    work(Work::frameTarget),
    work(Work::glowTarget), // 31
    work(Work::none, "Precalcing..."),
    work(Work::none),                // 33
    work(Work::precalc, "Music..."), // 34
};
// Ties the table to the bar's planned count: adding or removing a row without changing
// loadingUpdates stops the build.
static_assert(steps.size() == loadingUpdates - 1);

// The font the captions are drawn with, read at the first update.
constexpr const char* fontFile = showfiles::font;

void precalc(ShowAssets& a)
{
    // A spikeball whose file failed has no mesh: empty buffers, never touched.
    const size_t n = a.spikeballA->meshCount > 0 ? static_cast<size_t>(a.spikeballA->meshes[0]->vertexCount) : 0;
    // The twist buffers hold one entry per vertex of spikeballA's first mesh, the same count that
    // BM_TwistMeshFrame uses.
    a.twistWeights.resize(n);
    a.twistAngles.resize(n);
    initStarField(a.starsA.data());
    initStarField(a.starsB.data());
    initRingTable(&a.ringsA, 60);
    initRingTable(&a.ringsB, 800);
}
} // namespace

LoadingSequence::LoadingSequence(GLWindow& w, ShowAssets& a, const char* loadingCaption, int wide, int high,
                                 LoadingTimeline* t)
    : window(w), assets(a), caption(loadingCaption), width(wide), height(high), timeline(t)
{
}

std::array<const char*, 2> LoadingSequence::nextFiles() const
{
    if (done())
        return {nullptr, nullptr};
    // The font is listed only with step 0, whose update is the first to draw captions. Rows
    // without a file give two nulls.
    return {steps[next].file, next == 0 ? fontFile : nullptr};
}

bool LoadingSequence::done() const { return next >= steps.size(); }

void LoadingSequence::step()
{
    if (done())
        return;
    // next advances before the work, so if the work throws, a later call moves on to the following
    // row.
    const Step& s = steps[next++];
    ShowAssets& a = assets;
    switch (s.work) {
    case Work::none: break;
    case Work::begin:
        // Every later update dereferences loadingscreen and draws into progress, so this row has
        // to come first.
        a.loadingscreen.emplace(s.file);
        a.progress = createProgressBar(-0.838f, -0.85f, 0.44f, -0.9f, 0.003f, loadingUpdates, caption, "Textures...");
        break;
    // a.*s.texture selects the ShowAssets member named in the row; emplace replaces any texture
    // already held there.
    case Work::texture: (a.*s.texture).emplace(s.file); break;
    case Work::slopes: (a.*s.texture).emplace(s.file, GLWrapper::Texture::Content::slopes); break;
    case Work::model: a.*s.model = std::make_unique<Model>(s.file); break;
    case Work::shaders: a.shaders = setupShaders(); break;
    // Both targets take the window size given to the constructor; the glow target renders at 128 x
    // 128 inside it.
    case Work::frameTarget: a.frameTarget = std::make_unique<RenderTarget>(width, height, width, height); break;
    case Work::glowTarget:
        a.glowTarget = std::make_unique<RenderTarget>(128, 128, width, height);
        a.glowTarget->drawOffScreen(); // where it cannot, it copies from the window
        break;
    case Work::precalc: precalc(a); break;
    }
    // The stage is set before the update, so the new status already shows in this step's update.
    if (s.stage) {
        if (timeline)
            timeline->markStage(s.stage);
        setProgressStatus(a.progress.get(), s.stage);
    }
    // Every step, with or without a stage, ends in exactly one update, and the bar's planned count
    // relies on that.
    updateLoadingScreen(window, a.progress.get(), *a.loadingscreen);
}

void loadShowAssets(GLWindow& window, ShowAssets& assets, const char* loadingCaption, int width, int height,
                    LoadingTimeline* timeline)
{
    LoadingSequence sequence(window, assets, loadingCaption, width, height, timeline);
    while (!sequence.done())
        sequence.step();
}

int finishLoadingScreen(GLWindow& window, ShowAssets& a)
{
    // This is the 35th update; its nonzero return value signals that the bar received more than
    // loadingUpdates updates.
    return updateLoadingScreen(window, a.progress.get(), *a.loadingscreen);
}

#include "app/schedule.h"

#include "app/bar_overlay.h"
#include "app/show_assets.h"
#include "effects/bump_env.h"
#include "effects/glow_model.h"
#include "effects/ring_tunnel.h"
#include "effects/screen_quads.h"
#include "effects/shape_morph.h"
#include "effects/star_field.h"
#include "effects/twist_mesh.h"
#include "effects/wobble_sphere.h"
#include "platform/gl.h"

#include <algorithm>
#include <array>

namespace {

// What one frame is drawn from: the local time (show time minus the row's
// reference point), the frame's raw tick count, whether the bars are laid
// over it, and the assets.
struct FrameInput {
    uint32_t local;
    uint32_t tickCount;
    bool bars;
};
using DrawFn = void (*)(FrameInput in, ShowAssets& a);

// Whether the bars are laid over a segment: not at all, over whatever it
// draws, or over a scene that lies far behind them (deeper than their
// quads in every bar row) and leaves blending off, so that they replace
// their rows outright and look alike in every such frame.
enum class Bars { none, over, replacing };

struct Segment {
    uint32_t end;       // the window is [previous end, end)
    uint32_t reference; // subtracted from show time before drawing
    DrawFn draw;
    Bars bars;
    const char* name;
};

void openingFade(FrameInput in, ShowAssets&)
{
    const uint32_t t = in.local;
    const float f = static_cast<float>(t / 2000.0);
    glClearColor(static_cast<float>(0.48 * f), static_cast<float>(0.44 * f), static_cast<float>(0.85 * f), 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void fullScreen(const GLWrapper::Texture& picture) { drawScreenImage(-1, 1, 1, -1, picture); }

void rollUp(uint32_t elapsed, const GLWrapper::Texture& picture)
{
    drawImageRollUp(elapsed, 1, -1, 1, 0.1, 1, -1, picture, 0, 0, 1, 1);
}

void twist(uint32_t t, ShowAssets& a, const GLWrapper::Texture& environment)
{
    sceneTwistMesh(static_cast<int32_t>(t), a.spikeballA.get(), a.spikeballB.get(), a.twistWeights.data(),
                   a.twistAngles.data(), environment, 1e-05f);
}

// The tint of the first twisting segment: red and green grow with time.
void tintedTwist(FrameInput in, ShowAssets& a)
{
    const uint32_t t = in.local;
    const float f = static_cast<float>(static_cast<double>(t - 9500u) / 8500.0);
    glColor3f(2 * f, f, 1);
    twist(t, a, *a.blue);
}

// The glow scene ends with blending off and its model far behind the bars'
// depth, so the bars drawn after it replace their rows outright: the scene
// need not finish them.
void glowingModel(FrameInput in, ShowAssets& a)
{
    RenderTarget& frame = *a.frameTarget;
    const PixelBox shown = in.bars ? shownBetweenBars(frame.screenWidth, frame.screenHeight) : wholeWindow;
    sceneGlowModel(static_cast<int32_t>(in.local), a.rarkube.get(), &*a.door, &frame, a.glowTarget.get(), 1.0f,
                   GlowBackdrop::clearedBlack, shown);
}

// Row by row: window end, reference point of the local time, what is drawn
// with it, bars after it.
const std::array<Segment, 17> segments = {{
    /*  1 */ {2000, 0, openingFade, Bars::none, "opening fade"},
    /*  2 */ {11000, 0, [](FrameInput, ShowAssets& a) { fullScreen(*a.c64_1); }, Bars::none, "retro screen"},
    /*  3 */ {16000, 10000, [](FrameInput in, ShowAssets& a) { sceneRingTunnel(static_cast<int32_t>(in.local), &a.ringsA, 32, false, GL_LINES, 0.5f, 0.3f, 0.6f); }, Bars::none, "ring tunnel"},
    /*  4 */ {23000, 0, tintedTwist, Bars::over, "twisting mesh, tint"},
    /*  5 */ {25000, 23000, [](FrameInput in, ShowAssets& a) { rollUp(in.local, *a.doom); }, Bars::none, "doom roll-up"},
    /*  6 */ {33000, 0, [](FrameInput in, ShowAssets& a) { twist(in.local, a, *a.doom); }, Bars::none, "twisting mesh"},
    /*  7 */ {37000, 33000, [](FrameInput in, ShowAssets& a) { sceneRingTunnel(static_cast<int32_t>(in.local), &a.ringsA, 32, false, GL_LINES, 0.8f, 0.1f, 0.2f); }, Bars::over, "ring tunnel, red"},
    /*  8 */ {40000, 0, [](FrameInput, ShowAssets& a) { fullScreen(*a.rushed); }, Bars::none, "rushed card"},
    /*  9 */ {44000, 40000, [](FrameInput in, ShowAssets& a) { sceneStarField(in.local, a.starsB.data(), &*a.star, 0); }, Bars::none, "star field"},
    /* 10 */ {48000, 0, [](FrameInput, ShowAssets& a) { fullScreen(*a.credits); }, Bars::none, "credits"},
    /* 11 */ {50000, 48000, [](FrameInput in, ShowAssets&) { sceneShapeMorph(in.local, 1); }, Bars::over, "shape morph 1"},
    /* 12 */ {52000, 50000, [](FrameInput in, ShowAssets&) { sceneShapeMorph(in.local, 2); }, Bars::over, "shape morph 2"},
    /* 13 */ {54000, 52000, [](FrameInput in, ShowAssets&) { sceneShapeMorph(in.local, 3); }, Bars::over, "shape morph 3"},
    /* 14 */ {70000, 0, [](FrameInput in, ShowAssets& a) { sceneBumpEnv(in.local, a.slimyA.get(), &*a.blue, &*a.bumpmap, &a.shaders.psProgram, &a.shaders.vsProgram); }, Bars::over, "bump-mapped mesh"},
    /* 15 */ {72000, 70000, [](FrameInput in, ShowAssets& a) { rollUp(in.local, *a.ansigirl); }, Bars::none, "ansi roll-up"},
    // The wobble takes its absolute start and span, the show time itself and the raw tick count.
    /* 16 */ {80000, 0, [](FrameInput in, ShowAssets& a) { sceneWobbleSphere(72000, static_cast<int32_t>(in.local), 8000, a.hisphereA.get(), a.hisphereB.get(), &*a.blue, 1, in.tickCount); }, Bars::over, "wobbling sphere"},
    /* 17 */ {86000, 0, glowingModel, Bars::replacing, "glowing model"},
}};

} // namespace

int segmentCount() { return static_cast<int>(segments.size()); }

int segmentAt(uint32_t t)
{
    for (size_t i = 0; i < segments.size(); ++i)
        if (t < segments[i].end)
            return static_cast<int>(i) + 1;
    return static_cast<int>(segments.size()) + 1;
}

uint32_t segmentLocalTime(uint32_t t)
{
    const int segment = segmentAt(t);
    if (segment > static_cast<int>(segments.size()))
        return t;
    return t - segments[static_cast<size_t>(segment - 1)].reference;
}

bool segmentHasBars(int segment)
{
    return segment >= 1 && segment <= static_cast<int>(segments.size()) &&
           segments[static_cast<size_t>(segment - 1)].bars != Bars::none;
}

uint32_t segmentStart(int segment)
{
    if (segment <= 1)
        return 0;
    const size_t before = std::min(static_cast<size_t>(segment) - 2, segments.size() - 1);
    return segments[before].end;
}

const char* segmentName(int segment)
{
    if (segment < 1 || segment > static_cast<int>(segments.size()))
        return "end";
    return segments[static_cast<size_t>(segment - 1)].name;
}

bool drawShowFrame(uint32_t t, uint32_t tickCount, ShowAssets& assets)
{
    for (const Segment& s : segments) {
        if (t < s.end) {
            s.draw({t - s.reference, tickCount, s.bars != Bars::none}, assets);
            if (s.bars != Bars::none)
                layBars(s.bars == Bars::replacing, assets);
            return true;
        }
    }
    return false; // the end of the show: nothing drawn
}

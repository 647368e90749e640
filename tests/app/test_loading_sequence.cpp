/*
 * Checks loadShowAssets on a hidden GL window. A PresentWatcher takes the progress count and
 * status line at each present, so the test sees every loading update in order. It then checks the
 * render target sizes and two derived tables. A second test loads from a temporary copy of the
 * data folder without slimy.ebr, using the boxes MessageBoxRecorder collects.
 */
#include "app/loading_sequence.h"
#include "app/show_assets.h"
#include "gl_fixture.h"
#include "message_boxes.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// What one present showed: the progress count and its status, with no status stored as "".
struct LoadingRecord {
    int count;
    std::string status;
};

TEST(LoadingSequence, ThirtyFiveUpdatesWithTheirStatusLines)
{
    GlTestWindow w(800, 600);
    ASSERT_TRUE(w.isReady());
    MessageBoxRecorder boxes;
    ShowAssets assets;
    std::vector<LoadingRecord> seen;
    // The callback runs on every present of w.window, so seen gets one entry per loading update.
    PresentWatcher watcher(w.window, [&] {
        seen.push_back({assets.progress->count, assets.progress->status.value_or("")});
    });
    char caption[128] = "Loading Quorblestration 9";
    loadShowAssets(w.window, assets, caption, 800, 600);
    EXPECT_EQ(finishLoadingScreen(w.window, assets), 0); // exactly as planned: no warning, no wait
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.text();

    ASSERT_EQ(seen.size(), 35u);
    // Update ranges: 1–19 textures (19), 20–26 models (7), 27 shaders, 28–31 render targets (4),
    // 32–33 precalc (2), 34–35 music (2), making 35.
    auto expected = [](int k) -> std::string {
        if (k <= 19)
            return "Textures";
        if (k <= 26)
            return "Models...";
        if (k == 27)
            return "Setting up shaders";
        if (k <= 31)
            return "Render targets";
        if (k <= 33)
            return "Precalcing...";
        return "Music...";
    };
    for (int k = 1; k <= 35; ++k) {
        EXPECT_EQ(seen[k - 1].count, k);
        EXPECT_EQ(seen[k - 1].status, expected(k)) << "update " << k;
    }
    EXPECT_EQ(assets.frameTarget->width, 800);
    EXPECT_EQ(assets.frameTarget->height, 600);
    EXPECT_EQ(assets.glowTarget->width, 128);
    EXPECT_EQ(assets.glowTarget->height, 128);
    ASSERT_GT(assets.spikeballA->meshCount, 0);
    // One twist weight per vertex of spikeballA's first mesh.
    EXPECT_EQ(assets.twistWeights.size(), static_cast<size_t>(assets.spikeballA->meshes[0]->vertexCount));
    // Exact equality: the table value must be 59 * 0.1 worked out in double and then rounded to
    // float.
    EXPECT_EQ(assets.ringsA.base[59], static_cast<float>(59 * 0.1));
}

TEST(LoadingSequence, MissingSlimyShowsTheBoxTwiceAndGoesOn)
{
    namespace fs = std::filesystem;
    // A copy of the run folder without slimy.ebr.
    const fs::path dir = fs::temp_directory_path() / ("q9_noslimy_" + std::to_string(::getpid()));
    // The folder name carries the process id, so concurrent runs each get their own copy.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(fs::path(Q9_RUN_DIR) / "data", dir / "data", fs::copy_options::recursive);
    fs::remove(dir / "data" / "slimy.ebr");
    const fs::path previous = fs::current_path();
    // loadShowAssets opens data/... relative to the working directory, so switching here makes it
    // read the copy.
    fs::current_path(dir);

    GlTestWindow w(64, 48);
    ASSERT_TRUE(w.isReady());
    MessageBoxRecorder boxes;
    ShowAssets assets;
    char caption[128] = "Loading Quorblestration 9";
    loadShowAssets(w.window, assets, caption, 64, 48);
    fs::current_path(previous);
    fs::remove_all(dir);

    EXPECT_EQ(boxes.lines(), (std::vector<std::string>{"data/slimy.ebr: Error: .ebr file not found",
                                                       "data/slimy.ebr: Error: .ebr file not found"}));
    EXPECT_EQ(assets.slimyA->meshCount, 0);
    // One update short of the full run's 35.
    EXPECT_EQ(assets.progress->count, 34);
    ASSERT_GT(assets.rarkube->meshCount, 0); // loading went on
}

} // namespace

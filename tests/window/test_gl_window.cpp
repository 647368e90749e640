#include "gl_fixture.h"
#include "message_boxes.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>

namespace {

// A hidden window, ready, with no event queued.
class GLWindowPresent : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(w.isReady());
        dropQueuedEvents();
    }
    GlTestWindow w{32, 32};
};

TEST_F(GLWindowPresent, EmptyQueuePresents)
{
    int presented = 0;
    PresentWatcher watcher(w.window, [&] { ++presented; });
    EXPECT_TRUE(w.window.presentAndPump());
    EXPECT_EQ(presented, 1);
    EXPECT_FALSE(w.window.quitRequested());
}

// A sink that cannot go on (a recording whose encoder died) stops the show
// like a closed window: nothing is swapped and the loop sees a quit request.
TEST_F(GLWindowPresent, SinkThatRefusesStopsLikeAQuitRequest)
{
    struct Refusing final : FrameSink {
        int before = 0, after = 0;
        bool beforeSwap() override { return ++before > 1; }
        void afterSwap() override { ++after; }
    } sink;
    w.window.setFrameSink(&sink);
    EXPECT_FALSE(w.window.presentAndPump());
    EXPECT_EQ(sink.after, 0);
    EXPECT_TRUE(w.window.quitRequested());
    EXPECT_TRUE(w.window.presentAndPump());
    EXPECT_EQ(sink.after, 1);
    w.window.setFrameSink(nullptr);
}

TEST_F(GLWindowPresent, QueuedQuitIsConsumedWithoutPresenting)
{
    int presented = 0;
    PresentWatcher watcher(w.window, [&] { ++presented; });
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    EXPECT_FALSE(w.window.presentAndPump());
    EXPECT_EQ(presented, 0);
    EXPECT_TRUE(w.window.quitRequested());
    // The request was consumed: the next call presents again.
    EXPECT_TRUE(w.window.presentAndPump());
    EXPECT_EQ(presented, 1);
}

// SDL queues every mouse move where the window system would fold them into
// one: a quit behind hundreds of moves still ends the next frame.
TEST_F(GLWindowPresent, QuitBehindMouseMovesIsTakenAtTheNextPresent)
{
    for (int i = 0; i < 400; ++i) {
        SDL_Event move{};
        move.type = SDL_MOUSEMOTION;
        move.motion.x = i % 32;
        move.motion.xrel = 1;
        ASSERT_EQ(SDL_PushEvent(&move), 1);
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    EXPECT_FALSE(w.window.presentAndPump());
    EXPECT_TRUE(w.window.quitRequested());
}

TEST_F(GLWindowPresent, EscapeKeyIsAQuitRequest)
{
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    EXPECT_FALSE(w.window.presentAndPump());
    EXPECT_TRUE(w.window.quitRequested());
}

TEST(GLWindowCreate, InitialStateAndViewport)
{
    GlTestWindow w(96, 48);
    ASSERT_TRUE(w.isReady());
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 96);
    EXPECT_EQ(viewport[3], 48);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint depthBits = 0, stencilBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    EXPECT_GE(depthBits, 16);
    EXPECT_GE(stencilBits, 8);
}

// The offscreen driver's swaps never wait for a display. A shown window
// finds that out and presents at most once a refresh (60 Hz: the driver
// reports no rate); an offline one keeps presenting as fast as it can.
TEST(GLWindowPacing, ShownWindowPacesWhereSwapsDoNotWait)
{
    GLWindow shown({.width = 32, .height = 32, .fullscreen = false, .title = "q9 test"});
    ASSERT_TRUE(shown.isReady());
    for (int i = 0; i < 200 && !shown.pacedByClock(); ++i)
        shown.presentAndPump();
    ASSERT_TRUE(shown.pacedByClock()) << "200 instant swaps went unnoticed";
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 30; ++i)
        shown.presentAndPump();
    // 30 refreshes take half a second; unpaced, a few milliseconds.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(450));
}

TEST_F(GLWindowPresent, HiddenWindowNeverPaces)
{
    for (int i = 0; i < 100; ++i)
        w.window.presentAndPump();
    EXPECT_FALSE(w.window.pacedByClock());
}

TEST(GLWindowCreate, RefusesSizesBelowOne)
{
    MessageBoxRecorder rec;
    const std::vector<ShownBox>& boxes = rec.boxes;
    GLWindow w({.width = 0, .height = 1080, .fullscreen = false, .hidden = true, .title = "q9 test"});
    EXPECT_FALSE(w.isReady());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "GLWindow::GLWindow");
    EXPECT_NE(boxes[0].text.find("0 x 1080"), std::string::npos) << boxes[0].text;
}

} // namespace

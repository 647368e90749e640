// Builds every asset of the show, in its fixed order, behind the loading
// screen: a table of steps, each ending in one loading-screen update, so a
// frame loop can run one step per frame.
#pragma once
#include <array>
#include <cstddef>

class GLWindow;
class LoadingTimeline;
struct ShowAssets;

class LoadingSequence {
public:
    // `loadingCaption` must outlive the sequence; `timeline`, when given,
    // has each stage marked on it. Everything made goes into `assets`;
    // width x height is the window's size in pixels, which the render
    // targets take.
    LoadingSequence(GLWindow& window, ShowAssets& assets, const char* loadingCaption, int width, int height,
                    LoadingTimeline* timeline = nullptr);

    // The data files the next step reads (null entries for none); a step
    // should run only once they are all there.
    std::array<const char*, 2> nextFiles() const;
    // Runs the next step and its loading-screen update.
    void step();
    // True once the update captioned "Music..." has been made.
    bool done() const;

private:
    GLWindow& window;
    ShowAssets& assets;
    const char* caption;
    int width;
    int height;
    LoadingTimeline* timeline;
    size_t next = 0;
};

// The whole sequence in one go.
void loadShowAssets(GLWindow& window, ShowAssets& assets, const char* loadingCaption, int width, int height,
                    LoadingTimeline* timeline = nullptr);

// The last loading-screen update, made after the music has started.
// Returns nonzero when more updates were made than the bar had planned.
int finishLoadingScreen(GLWindow& window, ShowAssets& assets);

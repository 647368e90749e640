// What GL tests share: a hidden window with a current context, GL feedback
// capture (and quads joined back out of it), pixel reads and comparison,
// and plain textures. Nothing here mocks OpenGL.
#pragma once
#include "platform/gl.h"
#include "window/frame_sink.h"
#include "window/gl_window.h"

#include <SDL2/SDL.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// A hidden window of the given client size; the context is current while it
// lives. Tests assert isReady() before drawing.
struct GlTestWindow {
    explicit GlTestWindow(int width = 64, int height = 64)
        : window({.width = width, .height = height, .fullscreen = false, .hidden = true, .title = "q9 test"})
    {
    }
    bool isReady() const { return window.isReady(); }
    GLWindow window;
};

// A hidden window with a scene's assets loaded in its context: the window
// comes first, so its context is current while they load, and goes last.
template <class Assets>
struct SceneWindow {
    SceneWindow(int width, int height) : window(width, height) {}
    bool ready() const { return window.isReady() && assets.ready(); }
    GlTestWindow window;
    Assets assets;
};

// Drops every event queued so far, so that a test sees only the ones it
// queues itself.
inline void dropQueuedEvents()
{
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// Level `level` of texture `name` as GL holds it: width x height texels of
// `format`, `bytes` each, rows packed. Leaves the texture bound.
inline std::vector<uint8_t> readTexture(GLuint name, GLenum format, int bytes, int width, int height, GLint level = 0)
{
    std::vector<uint8_t> texels(static_cast<size_t>(width) * height * bytes);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, format, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

// Calls `beforeSwap` for every frame the window presents, after the flush
// and before the swap, while it lives.
class PresentWatcher final : public FrameSink {
public:
    PresentWatcher(GLWindow& window_, std::function<void()> beforeSwap_)
        : window(window_), onPresent(std::move(beforeSwap_))
    {
        window.setFrameSink(this);
    }
    ~PresentWatcher() override { window.setFrameSink(nullptr); }
    PresentWatcher(const PresentWatcher&) = delete;
    PresentWatcher& operator=(const PresentWatcher&) = delete;
    bool beforeSwap() override
    {
        onPresent();
        return true;
    }
    void afterSwap() override {}

private:
    GLWindow& window;
    std::function<void()> onPresent;
};

struct FeedbackVertex {
    float x, y, z, w; // window coordinates
    float r, g, b, a; // colour
    float s, t, p, q; // texture coordinate
};

struct FeedbackPrimitive {
    GLenum kind; // GL_POLYGON_TOKEN, GL_LINE_TOKEN, GL_LINE_RESET_TOKEN, GL_POINT_TOKEN, ...
    std::vector<FeedbackVertex> vertices;
};

// Runs `draw` in GL_FEEDBACK mode (GL_4D_COLOR_TEXTURE) and returns what
// reached the rasteriser, after transformation, clipping and culling.
inline std::vector<FeedbackPrimitive> captureFeedback(const std::function<void()>& draw, size_t capacity = 1 << 20)
{
    std::vector<GLfloat> buffer(capacity);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_4D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    std::vector<FeedbackPrimitive> out;
    auto vertexAt = [&](GLint& i) {
        FeedbackVertex v{};
        float* f = &v.x;
        for (int k = 0; k < 12; ++k)
            f[k] = buffer[static_cast<size_t>(i++)];
        return v;
    };
    for (GLint i = 0; i < used;) {
        const auto token = static_cast<GLenum>(buffer[static_cast<size_t>(i++)]);
        FeedbackPrimitive prim{token, {}};
        int count = 0;
        switch (token) {
        case GL_POLYGON_TOKEN: count = static_cast<int>(buffer[static_cast<size_t>(i++)]); break;
        case GL_LINE_TOKEN:
        case GL_LINE_RESET_TOKEN: count = 2; break;
        case GL_POINT_TOKEN:
        case GL_BITMAP_TOKEN:
        case GL_DRAW_PIXEL_TOKEN:
        case GL_COPY_PIXEL_TOKEN: count = 1; break;
        case GL_PASS_THROUGH_TOKEN: ++i; continue;
        default: return out; // unknown token: stop rather than misread
        }
        for (int k = 0; k < count; ++k)
            prim.vertices.push_back(vertexAt(i));
        out.push_back(std::move(prim));
    }
    return out;
}

inline std::array<uint8_t, 4> readPixel(int x, int y)
{
    std::array<uint8_t, 4> px{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

inline std::vector<uint8_t> readPixels(int width, int height)
{
    std::vector<uint8_t> px(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

// A 1 x 1 opaque texture of one colour, nearest-filtered; left bound. The
// caller deletes it (or lets the context take it).
inline GLuint solidTexture(uint8_t r, uint8_t g, uint8_t b)
{
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    const uint8_t px[4] = {r, g, b, 255};
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return id;
}

// Opaque pixels in which neighbours differ, so any shift, flip or filtering
// error shows.
inline std::vector<uint8_t> noisePattern(int width, int height)
{
    std::vector<uint8_t> px(static_cast<size_t>(width) * height * 4);
    uint32_t state = 12345u;
    for (size_t i = 0; i < px.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c) {
            state = state * 1664525u + 1013904223u;
            px[i + c] = static_cast<uint8_t>(state >> 24);
        }
        px[i + 3] = 255;
    }
    return px;
}

// Writes pixels at the window's lower-left corner, untouched by depth,
// texturing or blending.
inline void putPixels(int x, int y, int width, int height, const uint8_t* rgba)
{
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glWindowPos2i(x, y);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glDrawPixels(width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glPopAttrib();
}

// Quads back out of GL feedback. The software rasteriser reports a quad
// (a, b, c, d) as the triangles (a, b, d) and (b, c, d); this joins them again
// so a test can check the corners in the order they were sent.
using FeedbackQuad = std::array<FeedbackVertex, 4>;

inline bool sameVertex(const FeedbackVertex& a, const FeedbackVertex& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.s == b.s && a.t == b.t;
}

// Null when the polygons do not pair up into quads.
inline std::optional<std::vector<FeedbackQuad>> quadsFromFeedback(const std::vector<FeedbackPrimitive>& prims)
{
    std::vector<FeedbackQuad> quads;
    for (size_t i = 0; i < prims.size(); ++i) {
        const FeedbackPrimitive& p = prims[i];
        if (p.kind != GL_POLYGON_TOKEN)
            return std::nullopt;
        if (p.vertices.size() == 4) {
            quads.push_back({p.vertices[0], p.vertices[1], p.vertices[2], p.vertices[3]});
            continue;
        }
        if (p.vertices.size() != 3 || i + 1 >= prims.size())
            return std::nullopt;
        const FeedbackPrimitive& q = prims[++i];
        if (q.kind != GL_POLYGON_TOKEN || q.vertices.size() != 3 || !sameVertex(p.vertices[1], q.vertices[0]) ||
            !sameVertex(p.vertices[2], q.vertices[2]))
            return std::nullopt;
        quads.push_back({p.vertices[0], p.vertices[1], q.vertices[1], p.vertices[2]});
    }
    return quads;
}

// Counting what differs between two RGBA read-backs of the same size.
// Bytes that differ, alpha included; pictures of different sizes differ
// in every byte, so a wrong size can never pass as a match.
inline size_t differingBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size())
        return a.size() + b.size();
    size_t count = 0;
    for (size_t i = 0; i < a.size(); ++i)
        count += a[i] != b[i];
    return count;
}

// Pixels whose colour differs, alpha aside (the window's alpha is not part
// of the picture). A pixel only one side has counts as differing.
inline int differingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    const size_t shorter = a.size() < b.size() ? a.size() : b.size();
    const size_t longer = a.size() < b.size() ? b.size() : a.size();
    int count = static_cast<int>(longer / 4 - shorter / 4);
    for (size_t i = 0; i + 3 < shorter; i += 4)
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2])
            ++count;
    return count;
}

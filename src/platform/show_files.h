// The show's files that more than one part of the program names, relative
// to the data root: the page waits for each to arrive before the step that
// reads it, so the names it waits for and the names read must be the same.
#pragma once

namespace showfiles {
inline constexpr const char* loadingScreen = "data/loadingscreen.jpg";
inline constexpr const char* font = "demofont.glf";
inline constexpr const char* shaders = "data/shader.cg";
inline constexpr const char* music = "vemo.ogg";
} // namespace showfiles

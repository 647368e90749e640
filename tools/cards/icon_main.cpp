// q9_gen_icon <size> <file.png>: paints the application icon, size x size
// pixels, for desktop launchers.
#include "cards.hpp"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    char* end = nullptr;
    const long size = argc == 3 ? std::strtol(argv[1], &end, 10) : 0;
    if (argc != 3 || *end != '\0' || size < 16 || size > 1024) {
        std::fprintf(stderr, "usage: %s <size 16-1024> <file.png>\n", argv[0]);
        return 2;
    }
    cards::Fonts fonts;
    if (!fonts.ok())
        return 1;
    if (!cards::savePng(cards::appIcon(fonts, int(size)), argv[2], true)) {
        std::fprintf(stderr, "q9_gen_icon: cannot write %s: %s\n", argv[2], SDL_GetError());
        return 1;
    }
    return 0;
}

// q9_gen_icon <file.png>: paints the application icon for desktop launchers.
#include "cards.hpp"

#include <SDL.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file.png>\n", argv[0]);
        return 2;
    }
    cards::Fonts fonts;
    if (!fonts.ok()) return 1;
    if (!cards::savePng(cards::appIcon(fonts), argv[1], true)) {
        std::fprintf(stderr, "q9_gen_icon: cannot write %s: %s\n", argv[1], SDL_GetError());
        return 1;
    }
    return 0;
}

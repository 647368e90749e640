// Finding the show's files from wherever the program was started.
#pragma once
#include <string>

struct ShowOptions;

// Makes the show's data root the working directory, so every asset keeps
// its relative name. The paths the user gave (--frames, --record) are made
// absolute first: they stay relative to the folder the program was started
// from. False, with a one-line explanation, when no folder holds the files.
bool enterDataRoot(ShowOptions& options, std::string& error);

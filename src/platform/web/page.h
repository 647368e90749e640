// What the show says to the page's own script (web/ holds it). Main thread,
// the page's only one; neither call blocks.
#pragma once

namespace platform {

// The show's state ("loading", "ready", "playing", "finished", "refused")
// and exit status, for Module.q9State.
void tellPage(const char* state, int status);
// The handle the page passes back to q9_start and q9_restart, for
// Module.q9Bind.
void bindPage(void* show);

} // namespace platform

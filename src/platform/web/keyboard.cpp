// On a page Escape belongs to the browser (it leaves full screen); the show
// is not ended by a key.
#include "platform/keyboard.h"

namespace platform {
int16_t pollEscape() { return 0; }
} // namespace platform

// The keys that pass between the main loop and the screens.
#pragma once

#include <cstdint>

// The character of the last key read by the main loop (or set by the Quit confirmation).
extern uint8_t MenuKey;
// The last key read by the change menu, the delete confirmation or the print menu.
extern uint8_t SubKey;

// The keys that pass between the main loop and the screens, all starting empty.
// Nothing here reads keys or draws; the main loop and the screens set these.
#include "ui/program_state.h"

uint8_t MenuKey = 0;
uint8_t SubKey = 0;

/*
 * Defines shared input state, zero or false at start.
 */
#include "app/program_state.h"

// Still '9' after Dispatch, it ends RunProgram's loop; QuitConfirmation writes '0' to stay.
uint8_t MenuKey = 0;
uint8_t SubKey = 0;
bool AddFormOpen = false;

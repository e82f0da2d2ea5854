// Placeholder until the edit screen lands.
#include "screens/edit_screen.h"

#include "app/frame.h"

void EditScreen() { DrawMainMenu(); }

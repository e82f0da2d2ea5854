// Placeholder until printing lands.
#include "print/print_menu.h"

#include "app/frame.h"

void PrintMenu() { DrawMainMenu(); }

// Main menu key "5": choose a contact by name (and number), then retype a field or delete it.
#pragma once

#include <cstdint>

// How many contacts carry the name asked for, and the table position the change menu acts on.
extern int16_t Matches;
extern int16_t SelectedPosition;

void EditScreen();

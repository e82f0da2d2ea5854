// Main menu key "6": every contact, sorted by name, 26 rows to a page.
#pragma once

#include <cstdint>

// The row counter of the current page, 0 to 26.
extern int16_t Row;

void ListScreen();

// Main menu key "6": every contact, sorted by name, 26 rows to a page.
#pragma once

void ListScreen();

// Main menu key "5": choose a contact by name (and number), then retype a field or delete it.
#pragma once

void EditScreen();

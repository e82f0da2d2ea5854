// The screen frame every screen starts from, the main menu screen, and the plain wait for Enter.
#pragma once

// Clears the screen and draws the title band. Leaves colour 14, font 2 size 5, right/centre in force.
void DrawFrame();
// DrawFrame, then the menu lines.
void DrawMainMenu();
// Reads one typed line and discards it. Unchecked: a checked call site calls CheckIo() after it.
void WaitForEnter();

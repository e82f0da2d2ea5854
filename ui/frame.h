// The screen frame every screen starts from, the main menu screen, and the plain wait for Enter.
#pragma once

#include <string_view>

// Clears the screen and draws the title band. Leaves colour 14, font 2 size 5, right/centre in force.
void DrawFrame();
// DrawFrame, then the menu lines.
void DrawMainMenu();
// The line at the bottom of a screen that asks the user to press Enter (or any key), centred in the
// warning colour: font 1 size 2 at y 460 on every screen but the listing, whose lines stand at
// y 462 in font 1 size 1. Leaves that style in force.
enum class BottomLine { Standard, List };
void DrawBottomLine(std::string_view text, BottomLine placement = BottomLine::Standard);
// Reads one typed line and discards it. Unchecked: a checked call site calls CheckIo() after it.
void WaitForEnter();

// Graphics operations of the program: a 640 x 480 screen in 16 colours, outlines, lines and
// stroked-font text with alignment. All drawing lands in the framebuffer (framebuffer.h).
#pragma once

#include <string_view>

enum class Horizontal { Left = 0, Centre = 1, Right = 2 };
enum class Vertical { Bottom = 0, Centre = 1, Top = 2 };
enum class FontId { Triplex = 1, Small = 2 };

// Reads the driver file "EGAVGA.BGI" from the current directory and opens the display.
// 0 means success; any other result leaves the display in text mode.
int InitGraph();
// Back to the text screen, which comes back empty with the cursor at its top left.
void CloseGraphics();
bool GraphicsStarted();

// Every drawing request below, made while graphics are not started, writes
// "BGI Error: Graphics not initialized (use InitGraph)" and ends the program with status 1.
void ClearScreen();
void SetDrawColor(int colour);
void DrawRectangle(int x1, int y1, int x2, int y2);
void DrawLine(int x1, int y1, int x2, int y2);
// Font 1 is read from "TRIP.CHR", font 2 from "LITT.CHR", when first selected. A file that cannot
// be read gives the built-in 8 x 8 bitmap font at size 1.
void SelectFont(FontId font, int size);
void SetTextAlignment(Horizontal horizontal, Vertical vertical);
void DrawText(int x, int y, std::string_view text);

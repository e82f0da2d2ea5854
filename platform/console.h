// The text console: a window of 80 x 25 cells with a cursor and a text colour. Over graphics its
// cells are drawn into the framebuffer (8 x 16 pixels each, no cursor mark); before graphics start
// and after they end it is standard output.
#pragma once

#include <cstdint>
#include <string_view>

constexpr int kConsoleColumns = 80;
constexpr int kConsoleRows = 25;
constexpr int kCellWidthPx = 8;
constexpr int kCellHeightPx = 16;
constexpr int kLineInputMaxChars = 126;

void ClearTextScreen();
// 0..15: the colour of later output; 16 and up: colour c mod 16, blinking.
void SetTextColor(int colour);
// Counted from 1; a position outside the window is ignored.
void MoveCursor(int column, int row);
// Line input with echo at the cursor (the editing keys are in console.cpp). The first `max_chars`
// characters of the typed line go to `target`; returns how many were stored.
int ReadLine(uint8_t* target, int max_chars);
// The text and a line end, in the current text colour. Skipped while an I/O code is pending.
void WriteLine(std::string_view text);

// Ctrl-Break's mark: "^C" and a line end at the cursor, written whatever IoStatus holds.
void WriteBreakMark();

// The text colour as set: 0..15, plus 16 when blinking.
int TextColor();
int CursorColumn();
int CursorRow();

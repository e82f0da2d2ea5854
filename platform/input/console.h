// The text console and keyboard as the program sees them: a window of 80 x 25 cells with a cursor
// and a text colour, single-key reading, the pending-key test and line input. Over graphics its
// cells are drawn into the framebuffer (8 x 16 pixels each, no cursor mark); before graphics start
// and after they end it is standard output. Keys come through the key queue (keyboard.h); the
// screen is presented before every wait for a key. Ctrl-Break pending at a key read, line input or
// write shows "^C" and a line end and ends the program with status 255; a quit request pending at
// a key wait runs the quit handler (program.h).
#pragma once

#include <cstdint>
#include <string_view>

constexpr int kConsoleColumns = 80;
constexpr int kConsoleRows = 25;
constexpr int kCellWidthPx = 8;
constexpr int kCellHeightPx = 16;
constexpr int kLineInputMaxChars = 126;

// Waits for a key and returns its byte; a key without a character is two keys, 0 and its scan code.
// The framebuffer is shown (and, when screenshots are on, written) before the wait.
uint8_t ReadKey();
// True when a key is waiting (Ctrl-Break counts as one); never waits, never takes the key.
bool KeyPressed();
// Blocks until KeyPressed() would be true, without taking the key and without spinning.
void AwaitKey();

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

int CursorColumn();
int CursorRow();

// The screen's texts as a person reads them: every text the graphics drew and every cell the
// console wrote over graphics since the screen was last cleared, composed into lines in reading
// order (top to bottom; on one line, left to right). Made here once for every platform: the
// native program writes it to PEOPLEX_SCREEN_TEXT, the page shows it to assistive technology.
// Texts drawn in the background colour do not count: nothing of them shows.
#pragma once

#include <cstdint>
#include <string_view>

constexpr int kScreenTextLineBytes = 160;
constexpr int kScreenTextMaxLines = 48;

// One line with the box it covers on the screen, in pixels (right and bottom inclusive); `text`
// is code page 437.
struct ScreenTextLine {
  int left_px = 0;
  int top_px = 0;
  int right_px = 0;
  int bottom_px = 0;
  int length = 0;
  char text[kScreenTextLineBytes] = {};
};

struct ScreenText {
  int count = 0;
  ScreenTextLine lines[kScreenTextMaxLines];
};

// What the graphics and the console tell as they draw.
void ForgetScreenText();
void NoteDrawnText(int left_px, int top_px, int right_px, int bottom_px, std::string_view text,
                   uint8_t colour);
// The character of the 8 x 16 cell whose top left pixel is given; 0 or a space for a blank cell.
void NoteCell(int left_px, int top_px, uint8_t character, uint8_t colour);
// The top `rows` cell rows moved up by one, the last of them blank.
void NoteCellsScrolledUp(int rows);

// The one composition of the lines.
void ComposeScreenText(ScreenText& out);
// The lines as UTF-8 text, each ended by a line feed; the length written (the text is cut to
// `capacity` and NUL-terminated).
int ScreenTextUtf8(const ScreenText& text, char* out, int capacity);

// Before each key wait, where the platform wants the text: natively appended to the file named
// by PEOPLEX_SCREEN_TEXT (each wait's lines, then an empty line); in a page handed to the page.
void ScreenTextBeforeKey();

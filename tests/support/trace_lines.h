// Reading the program's trace in tests, and writing the lines it should hold: quoting, text lines
// in named styles, the key lines, lines in order, counts. It runs nothing; program_run.h and
// headless_session.h make traces, screen_lines.h holds what the shared screen parts draw.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/graphics.h"
#include "ui/screen_style.h"

// The text as the trace quotes it: in double quotes, '"', '\' and bytes outside 32..126 as \xHH.
std::string Quoted(std::string_view text);
// True when the lines of `wanted` appear in `lines` in this order, with any lines between them.
bool ContainsInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted);

// How a text is drawn, as its trace line gives it: a colour role of ui/screen_style.h, the font
// and its size, the alignment.
struct TracedStyle {
  int colour;
  FontId font;
  int size;
  Horizontal horizontal;
  Vertical vertical;
};
// Triplex, centred both ways: titles, prompts, notices and the bottom lines.
constexpr TracedStyle Centred(int colour, int size) {
  return {colour, FontId::Triplex, size, Horizontal::Centre, Vertical::Centre};
}
// The main menu's choices: triplex 3, from the left, on the baseline.
inline constexpr TracedStyle kMenuChoice = {kDataColour, FontId::Triplex, 3, Horizontal::Left,
                                            Vertical::Bottom};
// A contact's fields in a row: small 4, from the left, on the baseline.
inline constexpr TracedStyle kRowField = {kDataColour, FontId::Small, 4, Horizontal::Left, Vertical::Bottom};

// `text X Y C F S H V "T"` as DrawText traces it.
std::string TextLine(int x, int y, const TracedStyle& style, std::string_view text);
// The same centred on the screen's centre line (kCentreXPx).
std::string CentredLine(int y, int colour, int size, std::string_view text);
// `textcolor C` as the console traces a change of its text colour.
std::string TextColourLine(int colour);
// `readline X Y C "T"`: the text read as a line, typed from column X of row Y in colour C.
std::string ReadLineLine(int column, int row, int colour, std::string_view typed);
// `writeline C "T"`: a line written in colour C.
std::string WriteLineLine(int colour, std::string_view text);
// Indices of the `key K` lines.
std::vector<size_t> KeyLineIndices(const std::vector<std::string>& trace);
// The lines after the n-th `key` line (from 1) up to the next `key` line or the end. With n = 0, the
// lines before the first `key` line.
std::vector<std::string> LinesAfterKey(const std::vector<std::string>& trace, int n);
// The lines from the first one equal to `first` up to (not including) the next `key` line.
std::vector<std::string> LinesFrom(const std::vector<std::string>& trace, std::string_view first);
// How many `text ... "T"` lines draw exactly `text`.
int CountTextLines(const std::vector<std::string>& lines, std::string_view text);
// How many lines start with `prefix`.
int CountLinesStartingWith(const std::vector<std::string>& lines, std::string_view prefix);
// The `key K` values in order.
std::vector<int> KeysRead(const std::vector<std::string>& trace);

// Reading the program's trace in tests, and writing the lines it should hold: quoting, the key
// lines, lines in order, counts. It runs nothing; program_run.h and headless_session.h make traces.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The text as the trace quotes it: in double quotes, '"', '\' and bytes outside 32..126 as \xHH.
std::string Quoted(std::string_view text);
// True when the lines of `wanted` appear in `lines` in this order, with any lines between them.
bool ContainsInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted);
// The five lines of the first frame in the trace (its subtitle is whatever the frame draws).
std::vector<std::string> Frame(const std::vector<std::string>& trace);

// `text X Y C F S H V "T"` as DrawText traces it.
std::string TextLine(int x, int y, int colour, int font, int size, int horizontal, int vertical,
                     std::string_view text);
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

// What the vCard reader and the card rewriter must do alike, so that both see the same logical
// lines: unfolding, and splitting a content line's head ("item1.TEL;TYPE="work,voice":...") where
// separators and the colon count only outside double quotes. It does not unquote, unescape or
// decode.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The parts of `text` between each `separator` outside double quotes; an empty text is one empty
// part. The parts point into `text`.
std::vector<std::string_view> SplitOutsideQuotes(std::string_view text, char separator);

// Where the first colon outside double quotes is, the end of the head; npos when there is none.
size_t ColonOutsideQuotes(std::string_view line);

// Adds the physical line `next` to the logical line when it continues it: after a quoted-printable
// soft break (`soft_break`, the "=" dropped) or as a fold (a leading space or tab, which is
// dropped). False, and the line unchanged, when `next` begins a line of its own.
bool AppendContinuation(std::string& line, std::string_view next, bool soft_break);

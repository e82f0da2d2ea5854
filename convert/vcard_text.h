// The splitting that the vCard reader and the card rewriter both do on a content line's head
// ("item1.TEL;TYPE="work,voice":..."): separators and the colon count only outside double
// quotes. It does not unquote, unescape or decode.
#pragma once

#include <string_view>
#include <vector>

// The parts of `text` between each `separator` outside double quotes; an empty text is one empty
// part. The parts point into `text`.
std::vector<std::string_view> SplitOutsideQuotes(std::string_view text, char separator);

// Where the first colon outside double quotes is, the end of the head; npos when there is none.
size_t ColonOutsideQuotes(std::string_view line);

// The test interface's operation trace: PEOPLEX_TRACE=FILE appends one line per operation to FILE,
// written through before the operation returns. Costs one branch when the variable is unset.
#pragma once

#include <string_view>

bool TraceEnabled();
// One line: the formatted text, then a line end.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// One line: the formatted text, a space, then `text` in double quotes with '"', '\' and every byte
// outside 32..126 written as \xHH.
void TraceWithText(std::string_view text, const char* format, ...) __attribute__((format(printf, 2, 3)));

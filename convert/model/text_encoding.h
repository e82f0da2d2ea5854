// Turning other address books' bytes into UTF-8: a byte-order mark is dropped, text that is valid
// UTF-8 is taken as it is, anything else is read as Windows-1252 (the superset of Latin-1 that
// such files really hold), so that no accented letter is cut. Also quoted-printable decoding.
// It does not know vCard or CSV.
#pragma once

#include <string>
#include <string_view>

bool IsValidUtf8(std::string_view bytes);

// The text without a leading UTF-8 byte-order mark.
std::string_view WithoutByteOrderMark(std::string_view bytes);

// `charset` is the name a vCard gives (empty when none): "UTF-8" or none takes valid UTF-8 as it
// is; every other name, and bytes that are not valid UTF-8, are read as Windows-1252.
std::string DecodeToUtf8(std::string_view bytes, std::string_view charset = {});

// Decodes "=XX" escapes; an "=" not followed by two hex digits is kept as it is.
std::string DecodeQuotedPrintable(std::string_view encoded);

// Case-insensitive comparison of ASCII names (properties, parameters, headers).
bool SameName(std::string_view a, std::string_view b);
std::string AsciiLower(std::string_view text);

// UTF-8 validation, the Windows-1252 fallback and quoted-printable decoding. The 32 code points of
// 0x80..0x9F are those of Windows-1252; its five unassigned bytes keep their Latin-1 meaning.
#include "convert/model/text_encoding.h"

#include <array>
#include <cstdint>

#include "platform/text/code_page_437.h"

namespace {

// DecodeToUtf8 keeps bytes that pass IsValidUtf8 when the charset allows it; otherwise it turns
// each byte into one code point, through this table for 0x80 to 0x9F, and encodes that.
// Quoted-printable decoding yields raw bytes and knows no charset, so it has to come before
// DecodeToUtf8.
constexpr std::array<uint16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Bytes from 0x80 up pass unchanged, whatever the locale, so UTF-8 sequences stay whole.
char AsciiLowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  const int size = static_cast<int>(bytes.size());
  for (int at = 0; at < size;) {
    const auto lead = static_cast<uint8_t>(bytes[at]);
    if (lead < 0x80) {
      ++at;
      continue;
    }
    const int before = at;
    const uint32_t code_point = NextUtf8CodePoint(bytes.data(), size, &at);
    // The replacement character may stand in the text itself, as EF BF BD; a result of three bytes
    // led by EF is taken as that, any other as damage.
    if (code_point == kReplacementCodePoint && !(at - before == 3 && lead == 0xEF)) return false;
    // Over-long forms and surrogates are not UTF-8 either.
    const int length = at - before;
    if ((length == 2 && code_point < 0x80) || (length == 3 && code_point < 0x800) ||
        (length == 4 && (code_point < 0x10000 || code_point > 0x10FFFF)) ||
        (code_point >= 0xD800 && code_point <= 0xDFFF)) {
      return false;
    }
  }
  return true;
}

std::string_view WithoutByteOrderMark(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return bytes;
}

std::string DecodeToUtf8(std::string_view bytes, std::string_view charset) {
  // Under any other charset name even valid UTF-8 is read byte by byte: C3 A9 becomes two
  // characters.
  const bool utf8_allowed = charset.empty() || SameName(charset, "UTF-8") || SameName(charset, "UTF8") ||
                            SameName(charset, "US-ASCII");
  if (utf8_allowed && IsValidUtf8(bytes)) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    // Byte 0x93 takes entry 19, 0x201C; outside the table's range the byte is its own code point,
    // as in Latin-1.
    const uint32_t code_point = byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : byte;
    char encoded[4];
    text.append(encoded, static_cast<size_t>(EncodeUtf8(code_point, encoded)));
  }
  return text;
}

std::string DecodeQuotedPrintable(std::string_view encoded) {
  std::string decoded;
  decoded.reserve(encoded.size());
  for (size_t i = 0; i < encoded.size(); ++i) {
    // An escape cut off at the end, such as "=4", is kept as text.
    if (encoded[i] == '=' && i + 2 < encoded.size() && HexValue(encoded[i + 1]) >= 0 &&
        HexValue(encoded[i + 2]) >= 0) {
      decoded += static_cast<char>(HexValue(encoded[i + 1]) * 16 + HexValue(encoded[i + 2]));
      // With the loop's own step this passes the whole escape, so decoded output is never decoded
      // again: "=3D41" gives "=41".
      i += 2;
    } else {
      decoded += encoded[i];
    }
  }
  return decoded;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLowerChar(a[i]) != AsciiLowerChar(b[i])) return false;
  }
  return true;
}

std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = AsciiLowerChar(c);
  return lower;
}

// The key notation parser: names and their key bytes in one table, the brace rules around it.
// It only parses; reading the input and reporting errors belong to the headless backend.
#include "platform/text/key_notation.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "platform/text/code_page_437.h"
#include "platform/text/key_codes.h"

namespace {

struct NamedKey {
  std::string_view name;
  KeyBytes key;  // no bytes: the name is Break
};

// Names with a fixed meaning. F1..F12, Ctrl-letter and Alt-letter are worked out in LookUpName.
constexpr std::array<NamedKey, 15> kNamedKeys = {{
    {"Enter", CharacterKey(kKeyEnter)},
    {"Esc", CharacterKey(kKeyEsc)},
    {"Backspace", CharacterKey(kKeyBackspace)},
    {"Tab", CharacterKey(kKeyTab)},
    {"Home", ExtendedKey(kScanHome)},
    {"End", ExtendedKey(kScanEnd)},
    {"PgUp", ExtendedKey(kScanPgUp)},
    {"PgDn", ExtendedKey(kScanPgDn)},
    {"Ins", ExtendedKey(kScanIns)},
    {"Del", ExtendedKey(kScanDel)},
    {"Up", ExtendedKey(kScanUp)},
    {"Down", ExtendedKey(kScanDown)},
    {"Left", ExtendedKey(kScanLeft)},
    {"Right", ExtendedKey(kScanRight)},
    {"Break", KeyBytes{}},
}};

void SetKey(NotationKey& key, KeyBytes bytes) {
  key.step = NotationStep::Key;
  key.key = bytes;
}

bool IsUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }

// 1..12 for "F1".."F12", 0 for anything else (leading zeros included).
int FunctionKeyNumber(std::string_view name) {
  if (name.size() < 2 || name.size() > 3 || name[0] != 'F' || name[1] < '1' || name[1] > '9') return 0;
  int number = name[1] - '0';
  if (name.size() == 3) {
    if (name[2] < '0' || name[2] > '9') return 0;
    number = number * 10 + (name[2] - '0');
  }
  return number <= 12 ? number : 0;
}

bool LookUpName(std::string_view name, NotationKey& key) {
  for (const NamedKey& named : kNamedKeys) {
    if (name != named.name) continue;
    if (named.key.count == 0) {
      key.step = NotationStep::Break;
    } else {
      SetKey(key, named.key);
    }
    return true;
  }
  if (const int number = FunctionKeyNumber(name); number != 0) {
    SetKey(key, ExtendedKey(FunctionKeyScanCode(number)));
    return true;
  }
  if (name.size() == 6 && name.substr(0, 5) == "Ctrl-" && IsUpperLetter(name[5])) {
    SetKey(key, CharacterKey(CtrlLetterKey(name[5])));
    return true;
  }
  if (name.size() == 5 && name.substr(0, 4) == "Alt-" && IsUpperLetter(name[4])) {
    SetKey(key, ExtendedKey(kAltLetterScanCodes[name[4] - 'A']));
    return true;
  }
  return false;
}

}  // namespace

NotationKey ParseNotationKey(const uint8_t* input, int length, bool input_complete) {
  NotationKey key;
  if (length <= 0) {
    key.step = input_complete ? NotationStep::End : NotationStep::NeedMore;
    return key;
  }
  if (input[0] >= 0x80) {
    // A well-formed UTF-8 character is the letter it encodes, as typed in the window; any other
    // byte of the upper half is the code page's character, as scripts wrote it before.
    uint32_t code_point = 0;
    const int utf8_bytes = WellFormedUtf8Length(input, length, &code_point);
    if (utf8_bytes < 0 && !input_complete) return key;  // NeedMore
    const uint8_t typed = utf8_bytes > 0 ? Cp437KeyOfTypedCharacter(code_point) : 0;
    SetKey(key, CharacterKey(typed != 0 ? typed : input[0]));
    key.consumed_bytes = typed != 0 ? utf8_bytes : 1;
    return key;
  }
  if (input[0] != '{') {
    SetKey(key, CharacterKey(input[0]));
    key.consumed_bytes = 1;
    return key;
  }
  if (length >= 2 && input[1] == '{') {
    SetKey(key, CharacterKey('{'));
    key.consumed_bytes = 2;
    return key;
  }
  // Look for the closing brace no further than the longest text a name may have.
  const int search_end = length < 2 + kNotationMaxNameBytes ? length : 2 + kNotationMaxNameBytes;
  for (int i = 1; i < search_end; ++i) {
    if (input[i] != '}') continue;
    key.consumed_bytes = i + 1;
    const std::string_view name(reinterpret_cast<const char*>(input + 1), static_cast<size_t>(i - 1));
    if (!LookUpName(name, key)) key.step = NotationStep::UnknownName;
    return key;
  }
  if (length < 2 + kNotationMaxNameBytes && !input_complete) return key;  // NeedMore
  key.step = NotationStep::UnclosedBrace;
  key.consumed_bytes = search_end;
  return key;
}

int FormatNotationError(const NotationKey& key, const uint8_t* input, long offset_bytes, char* out,
                        int out_size) {
  if (out_size <= 0) return 0;
  const char* what = key.step == NotationStep::UnknownName ? "unknown key name" : "unclosed brace";
  // The offending text is at most a brace, the longest name and a brace: 18 bytes of 4 characters.
  char text[4 * (kNotationMaxNameBytes + 2) + 1];
  int text_length = 0;
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < key.consumed_bytes && i < kNotationMaxNameBytes + 2; ++i) {
    const uint8_t byte = input[i];
    if (byte < 32 || byte > 126 || byte == '"' || byte == '\\') {
      text[text_length++] = '\\';
      text[text_length++] = 'x';
      text[text_length++] = kHex[byte >> 4];
      text[text_length++] = kHex[byte & 15];
    } else {
      text[text_length++] = static_cast<char>(byte);
    }
  }
  text[text_length] = '\0';
  const int written = std::snprintf(out, static_cast<size_t>(out_size), "%s \"%s\" at byte offset %ld", what,
                                    text, offset_bytes);
  if (written < 0) {
    out[0] = '\0';
    return 0;
  }
  return written < out_size ? written : out_size - 1;
}

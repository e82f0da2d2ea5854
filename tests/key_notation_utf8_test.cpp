// Key scripts typed in UTF-8: a well-formed character is one key, the letter the window would type
// for it; every byte that is not part of one stays the code page 437 character it was; a character
// cut by the end of what has arrived waits for the rest.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/text/key_notation.h"

namespace {

const uint8_t* Bytes(std::string_view text) { return reinterpret_cast<const uint8_t*>(text.data()); }

// The character bytes of a complete script's keys.
std::string Keys(std::string_view script) {
  std::string keys;
  int offset = 0;
  for (;;) {
    const NotationKey key =
        ParseNotationKey(Bytes(script) + offset, static_cast<int>(script.size()) - offset, true);
    if (key.step != NotationStep::Key) return keys;
    for (int i = 0; i < key.key.count; ++i) keys.push_back(static_cast<char>(key.key.bytes[i]));
    offset += key.consumed_bytes;
  }
}

TEST(KeyNotationUtf8, CharactersAreTheLettersTheWindowTypes) {
  struct Case {
    const char* what;
    std::string_view script;
    std::string_view keys;
  };
  const Case cases[] = {
      {"letters the code page has", "Nov\xC3\xA1k J\xC3\xBCrgen \xC3\x9F", "Nov\xA0k J\x81rgen \xE1"},
      {"a letter it lacks gives its base letter",
       "\xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       "L\xA2"
       "dz"},
      {"a character without a base letter", "\xE2\x82\xAC 5", "? 5"},
      {"a four-byte character", "\xF0\x9F\x98\x80", "?"},
      {"Greek and signs the page has", "\xCE\xB1\xC2\xB1\xC2\xBD", "\xE0\xF1\xAB"},
      {"code page bytes as before", "M\x81ller \x94\x84", "M\x81ller \x94\x84"},
      {"a lead byte without its follower", "\xC3 x", "\xC3 x"},
      {"a follower on its own", "\xA1x", "\xA1x"},
      {"an overlong form", "\xC0\xAF\xE0\x80\xAF", "\xC0\xAF\xE0\x80\xAF"},
      {"a surrogate", "\xED\xA0\x80", "\xED\xA0\x80"},
      {"past the last code point", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},
      {"a control character of the upper range, as the window takes it", "\xC2\x85", "?"},
      {"braces and names around it", "{{\xC3\xA9{Enter}", "{\x82\r"},
  };
  for (const Case& c : cases) EXPECT_EQ(Keys(c.script), c.keys) << c.what;
}

TEST(KeyNotationUtf8, ACharacterCutByTheEndOfTheInputSoFarWaitsForTheRest) {
  const std::string_view script = "\xE2\x82\xAC";
  for (int arrived = 1; arrived < 3; ++arrived) {
    EXPECT_EQ(ParseNotationKey(Bytes(script), arrived, false).step, NotationStep::NeedMore) << arrived;
    // When no more input follows, the bytes are code page characters.
    const NotationKey last = ParseNotationKey(Bytes(script), arrived, true);
    EXPECT_EQ(last.step, NotationStep::Key);
    EXPECT_EQ(last.consumed_bytes, 1);
    EXPECT_EQ(last.key.bytes[0], 0xE2);
  }
  const NotationKey whole = ParseNotationKey(Bytes(script), 3, false);
  EXPECT_EQ(whole.step, NotationStep::Key);
  EXPECT_EQ(whole.consumed_bytes, 3);
  EXPECT_EQ(whole.key.bytes[0], '?');
}

}  // namespace

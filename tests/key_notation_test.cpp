// The key notation of headless scripts: names and bytes to key bytes, errors at their offset, and
// input that arrives in pieces.
#include "platform/text/key_notation.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

const uint8_t* Bytes(std::string_view text) { return reinterpret_cast<const uint8_t*>(text.data()); }

// The keys of a complete script as bytes, with a marker byte list for Break; stops at the first error.
struct Parsed {
  std::vector<int> keys;  // key bytes in order; -1 stands for Break
  NotationStep last = NotationStep::End;
  int error_offset = -1;
};

Parsed ParseAll(std::string_view script) {
  Parsed parsed;
  int offset = 0;
  for (;;) {
    const NotationKey key =
        ParseNotationKey(Bytes(script) + offset, static_cast<int>(script.size()) - offset, true);
    parsed.last = key.step;
    if (key.step == NotationStep::Key) {
      for (int i = 0; i < key.key.count; ++i) parsed.keys.push_back(key.key.bytes[i]);
    } else if (key.step == NotationStep::Break) {
      parsed.keys.push_back(-1);
    } else {
      if (key.step != NotationStep::End) parsed.error_offset = offset;
      return parsed;
    }
    EXPECT_GT(key.consumed_bytes, 0);
    offset += key.consumed_bytes;
  }
}

TEST(KeyNotation, ScriptsBecomeKeyBytes) {
  struct Case {
    std::string_view script;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"", {}},
      {"ab\r", {'a', 'b', 13}},
      {"a\nb", {'a', 10, 'b'}},  // a line feed is its own byte, not Enter
      {"{{", {'{'}},
      {"{{Enter}", {'{', 'E', 'n', 't', 'e', 'r', '}'}},
      {"}", {'}'}},
      {"\x81\xff", {0x81, 0xff}},
      {std::string_view("\0x", 2), {0, 'x'}},
      {"{Enter}{Esc}{Backspace}{Tab}", {13, 27, 8, 9}},
      {"{F1}{F10}{F11}{F12}", {0, 59, 0, 68, 0, 133, 0, 134}},
      {"{Home}{Up}{PgUp}{Left}{Right}{End}{Down}{PgDn}{Ins}{Del}",
       {0, 71, 0, 72, 0, 73, 0, 75, 0, 77, 0, 79, 0, 80, 0, 81, 0, 82, 0, 83}},
      {"{Ctrl-A}{Ctrl-S}{Ctrl-Z}", {1, 19, 26}},
      {"{Alt-Q}{Alt-P}{Alt-A}{Alt-L}{Alt-Z}{Alt-M}{Alt-X}",
       {0, 16, 0, 25, 0, 30, 0, 38, 0, 44, 0, 50, 0, 45}},
      {"x{Break}y", {'x', -1, 'y'}},
  };
  for (const Case& c : cases) {
    const Parsed parsed = ParseAll(c.script);
    EXPECT_EQ(parsed.last, NotationStep::End) << c.script;
    EXPECT_EQ(parsed.keys, c.keys) << c.script;
  }
}

TEST(KeyNotation, BadNamesAndOpenBracesAreErrorsAtTheirOffset) {
  struct Case {
    std::string_view script;
    NotationStep step;
    int offset;
    std::string_view message;
  };
  const Case cases[] = {
      {"ab{Foo}", NotationStep::UnknownName, 2, "unknown key name \"{Foo}\" at byte offset 2"},
      {"{enter}", NotationStep::UnknownName, 0, "unknown key name \"{enter}\" at byte offset 0"},
      {"{}", NotationStep::UnknownName, 0, "unknown key name \"{}\" at byte offset 0"},
      {"{F0}", NotationStep::UnknownName, 0, "unknown key name \"{F0}\" at byte offset 0"},
      {"{F13}", NotationStep::UnknownName, 0, "unknown key name \"{F13}\" at byte offset 0"},
      {"{F01}", NotationStep::UnknownName, 0, "unknown key name \"{F01}\" at byte offset 0"},
      {"{Ctrl-a}", NotationStep::UnknownName, 0, "unknown key name \"{Ctrl-a}\" at byte offset 0"},
      {"{Alt-1}", NotationStep::UnknownName, 0, "unknown key name \"{Alt-1}\" at byte offset 0"},
      {"{Enter}\r{En\"t\x01}", NotationStep::UnknownName, 8,
       "unknown key name \"{En\\x22t\\x01}\" at byte offset 8"},
      {"xyz{Enter", NotationStep::UnclosedBrace, 3, "unclosed brace \"{Enter\" at byte offset 3"},
      {"{", NotationStep::UnclosedBrace, 0, "unclosed brace \"{\" at byte offset 0"},
      // A brace never closed within the longest name shows only the start of what follows it.
      {"{Enter and a long line of text}", NotationStep::UnclosedBrace, 0,
       "unclosed brace \"{Enter and a long \" at byte offset 0"},
  };
  for (const Case& c : cases) {
    const Parsed parsed = ParseAll(c.script);
    EXPECT_EQ(parsed.last, c.step) << c.script;
    ASSERT_EQ(parsed.error_offset, c.offset) << c.script;
    const NotationKey key =
        ParseNotationKey(Bytes(c.script) + c.offset, static_cast<int>(c.script.size()) - c.offset, true);
    char message[200];
    FormatNotationError(key, Bytes(c.script) + c.offset, c.offset, message, sizeof message);
    EXPECT_EQ(std::string(message), c.message);
  }
}

// Input that arrives piece by piece: a brace split across two reads waits for the rest instead of
// failing, and the parser never reads past the bytes it was given.
TEST(KeyNotation, OpenBraceWaitsForMoreInputUntilItCannotBeAName) {
  struct Case {
    std::string_view held;
    NotationStep step;
  };
  const Case cases[] = {
      {"{", NotationStep::NeedMore},
      {"{Ent", NotationStep::NeedMore},
      {"{Enter", NotationStep::NeedMore},
      {"{Enter}", NotationStep::Key},
      {"{0123456789abcdef", NotationStep::NeedMore},  // 16 bytes of name: '}' may still come
      {"{0123456789abcdef}", NotationStep::UnknownName},
      {"{0123456789abcdefg", NotationStep::UnclosedBrace},
      {"", NotationStep::NeedMore},
  };
  for (const Case& c : cases) {
    // A copy of exactly the held bytes, so that a read past them shows under a memory checker.
    const std::vector<uint8_t> held(c.held.begin(), c.held.end());
    const NotationKey key = ParseNotationKey(held.data(), static_cast<int>(held.size()), false);
    EXPECT_EQ(key.step, c.step) << c.held;
  }
}

TEST(KeyNotation, ErrorMessageIsCutToTheOutputSize) {
  const std::string_view script = "{Nope}";
  const NotationKey key = ParseNotationKey(Bytes(script), static_cast<int>(script.size()), true);
  char message[12];
  const int length = FormatNotationError(key, Bytes(script), 123456, message, sizeof message);
  EXPECT_EQ(length, 11);
  EXPECT_EQ(std::string(message), "unknown key");
}

}  // namespace

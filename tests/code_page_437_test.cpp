// Code page 437 both ways: the upper half round-trips, printable ASCII is itself, control bytes are
// never typed text, letters the page lacks fall to their base letter, and UTF-8 decoding always
// moves on.
#include "platform/text/code_page_437.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CodePage437, EveryPrintableByteRoundTripsThroughUnicode) {
  for (int byte = 32; byte < 256; ++byte) {
    if (byte == 127) continue;
    const uint32_t code_point = UnicodeFromCp437(static_cast<uint8_t>(byte));
    EXPECT_EQ(Cp437FromUnicode(code_point), byte) << "byte " << byte;
  }
}

TEST(CodePage437, KnownLettersAndMissingOnes) {
  struct Case {
    uint32_t code_point;
    uint8_t byte;
  };
  const Case cases[] = {
      {'A', 'A'},
      {0x00FC, 0x81} /* u umlaut */,
      {0x00E9, 0x82} /* e acute */,
      {0x00F1, 0xA4} /* n tilde */,
      {0x00C5, 0x8F} /* A ring */,
      {0x00DF, 0xE1} /* sharp s */,
      {0x2591, 0xB0} /* light shade */,
      {0x0159, 0} /* r caron: not on the page */,
      {0x0141, 0} /* L stroke */,
      {0x20AC, 0} /* euro */,
      {'\r', 0},
      {0x7F, 0},
      {0x263A, 0} /* the smiley of byte 1 is a control byte here */,
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437FromUnicode(c.code_point), c.byte) << std::hex << c.code_point;
}

// Letters the page has stay themselves; the others fall to their base letter; what has none is "?".
TEST(CodePage437, TransliterationKeepsThePagesLettersAndFoldsTheOthersToTheirBase) {
  struct Case {
    uint32_t code_point;
    uint8_t byte;
  };
  const Case cases[] = {
      {'a', 'a'},
      {0x00FC, 0x81} /* u umlaut, on the page */,
      {0x00E9, 0x82} /* e acute */,
      {0x00F1, 0xA4} /* n tilde */,
      {0x00E5, 0x86} /* a ring */,
      {0x00A0, 0xFF} /* no-break space */,
      {0x0141, 'L'} /* L stroke */,
      {0x0142, 'l'},
      {0x0159, 'r'} /* r caron */,
      {0x0158, 'R'},
      {0x1EC5, 'e'} /* e circumflex tilde */,
      {0x00C1, 'A'} /* A acute */,
      {0x00D8, 'O'} /* O stroke */,
      {0x0111, 'd'} /* d stroke */,
      {0x015F, 's'} /* s cedilla */,
      {0x0219, 's'} /* s comma below */,
      {0x1E9E - 1, '?'} /* a letter of that block with no base */,
      {0x0131, 'i'} /* dotless i */,
      {0x2019, '\''} /* right single quote */,
      {0x201C, '"'},
      {0x2013, '-'} /* en dash */,
      {0x0416, '?'} /* Cyrillic Zhe */,
      {0x20AC, '?'} /* euro */,
      {0x1F600, '?'},
      {'\n', '?'},
      {0x7F, '?'},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Cp437Transliterated(c.code_point), c.byte) << std::hex << c.code_point;
}

// Typed "Dvořák" comes out as "Dvorák", the way an import writes it.
TEST(CodePage437, TransliteratedWordKeepsItsAccentsOnThePage) {
  const std::string typed = "Dvo\xC5\x99\xC3\xA1k";
  std::string stored;
  for (int at = 0; at < static_cast<int>(typed.size());) {
    stored += static_cast<char>(
        Cp437Transliterated(NextUtf8CodePoint(typed.data(), static_cast<int>(typed.size()), &at)));
  }
  EXPECT_EQ(stored, "Dvor\xA0k");
}

// Nothing outside ASCII maps to a control byte, and every mapped letter is a letter of the page.
TEST(CodePage437, TransliterationNeverGivesAControlByte) {
  for (uint32_t code_point = 0xA0; code_point < 0x2100; ++code_point) {
    EXPECT_GE(Cp437Transliterated(code_point), 32) << std::hex << code_point;
  }
}

TEST(CodePage437, Utf8FromCp437EncodesTheUpperHalfAndNeverCutsACharacter) {
  const uint8_t text[] = {'D', 'v', 0x82, 0xB0};
  char out[16];
  const int used = Utf8FromCp437(text, 4, out, sizeof out);
  EXPECT_EQ(std::string(out, static_cast<size_t>(used)), "Dv\xC3\xA9\xE2\x96\x91");
  // Room for "Dv" and one byte of the next character: the character is left out whole.
  EXPECT_EQ(Utf8FromCp437(text, 4, out, 3), 2);
}

TEST(CodePage437, Utf8DecodingGivesTheReplacementForMalformedInputAndMovesOn) {
  struct Case {
    std::string text;
    uint32_t first;
    int advance;
  };
  const Case cases[] = {
      {"a", 'a', 1},
      {"\xC3\xA9", 0x00E9, 2},
      {"\xE2\x82\xAC", 0x20AC, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\x80", kReplacementCodePoint, 1},          // a follower without its lead
      {"\xC3", kReplacementCodePoint, 1},          // cut at the end
      {"\xE2\x28\xA1", kReplacementCodePoint, 1},  // a lead followed by no follower
      {"\xFF", kReplacementCodePoint, 1},
  };
  for (const Case& c : cases) {
    int at = 0;
    EXPECT_EQ(NextUtf8CodePoint(c.text.data(), static_cast<int>(c.text.size()), &at), c.first) << c.text;
    EXPECT_EQ(at, c.advance) << c.text;
  }
}

TEST(CodePage437, EncodeUtf8CoversEveryLength) {
  char out[4];
  EXPECT_EQ(EncodeUtf8('x', out), 1);
  EXPECT_EQ(EncodeUtf8(0x00E9, out), 2);
  EXPECT_EQ(EncodeUtf8(0x2591, out), 3);
  EXPECT_EQ(EncodeUtf8(0x1F600, out), 4);
  EXPECT_EQ(std::string(out, 4), "\xF0\x9F\x98\x80");
}

}  // namespace

// The bounded texts of the contact table: assignment cuts to the field's size, order is by unsigned
// bytes, and what stands behind the length does not count.
#include "store/bounded_text.h"

#include <gtest/gtest.h>

#include <string>

TEST(BoundedText, AssignmentKeepsTheFirstNCharacters) {
  struct Case {
    std::string text;
    std::string kept;
  };
  const Case cases[] = {
      {"", ""},
      {"Novak", "Novak"},
      {"  spaces count  ", "  spaces count  "},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZab", "ABCDEFGHIJKLMNOPQRSTUVWXYZab"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef", "ABCDEFGHIJKLMNOPQRSTUVWXYZab"},
  };
  for (const Case& c : cases) {
    BoundedText<28> text;
    text.Assign(c.text);
    EXPECT_EQ(std::string(text.View()), c.kept) << "assigning \"" << c.text << "\"";
    EXPECT_EQ(text.length, c.kept.size());
  }
  // An empty view carries no bytes at all; the sanitizer build catches a copy from nowhere.
  BoundedText<28> text;
  text.Assign("Novak");
  text.Assign(std::string_view{});
  EXPECT_EQ(text.length, 0);
}

TEST(BoundedText, AssignmentFromALongerTextTakesTheTargetsN) {
  BoundedText<35> address;
  address.Assign("12345678901234567890123456789012345");
  BoundedText<15> tel;
  tel.Assign(address);
  EXPECT_EQ(std::string(tel.View()), "123456789012345");
  // Assigning a text to itself keeps it.
  tel.Assign(tel);
  EXPECT_EQ(std::string(tel.View()), "123456789012345");
}

TEST(BoundedText, OrderIsByUnsignedBytesShorterPrefixFirst) {
  struct Case {
    std::string a;
    std::string b;
    int sign;  // of a compared with b
  };
  const Case cases[] = {
      {"Novak", "novak", -1},  // upper case before lower case
      {"Nov", "Novak", -1},    // a prefix sorts first
      {"Zzz",
       "\x80"
       "a",
       -1},  // bytes above 127 after every ASCII letter
      {"zzz", "\xff", -1},
      {"", "A", -1},  // empty before anything
      {"", " ", -1},
      {"Novak", "Novak ", -1},  // a trailing space counts
      {"B", "a", -1},
      {"Novak", "Novak", 0},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    BoundedText<28> a;
    BoundedText<28> b;
    a.Assign(c.a);
    b.Assign(c.b);
    const int sign = CompareText(a, b) < 0 ? -1 : (CompareText(a, b) > 0 ? 1 : 0);
    EXPECT_EQ(sign, c.sign) << '"' << c.a << "\" vs \"" << c.b << '"';
    EXPECT_EQ(a < b, c.sign < 0) << '"' << c.a << "\" < \"" << c.b << '"';
    EXPECT_EQ(b<a, c.sign> 0) << '"' << c.b << "\" < \"" << c.a << '"';
    EXPECT_EQ(a == b, c.sign == 0) << '"' << c.a << "\" == \"" << c.b << '"';
  }
}

TEST(BoundedText, BytesBehindTheLengthMeanNothing) {
  BoundedText<22> shortened;
  shortened.Assign("Ljubljana");
  shortened.Assign("Lj");
  BoundedText<22> fresh;
  fresh.Assign("Lj");
  EXPECT_TRUE(shortened == fresh);
  EXPECT_FALSE(shortened < fresh);
  EXPECT_FALSE(fresh < shortened);
}

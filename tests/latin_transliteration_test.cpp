// Names in other scripts as code page 437 Latin letters, compared with ICU's transliteration of
// the whole name, and the page's own letters kept.
#include "platform/text/latin_transliteration.h"

#include <gtest/gtest.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>

#include "platform/text/code_page_437.h"

namespace {

std::string Transliterated(const std::string& utf8, int capacity = 200) {
  char out[200];
  const int length = LatinTransliteration(utf8.data(), static_cast<int>(utf8.size()), out, capacity);
  return std::string(out, length);
}

// The page's bytes as UTF-8, to compare and to show.
std::string Shown(const std::string& cp437) {
  char out[600];
  const int length = Utf8FromCp437(reinterpret_cast<const uint8_t*>(cp437.data()),
                                   static_cast<int>(cp437.size()), out, sizeof out);
  return std::string(out, length);
}

// ICU on the whole text: "Any-Latin", then each character the page lacks folded by "Latin-ASCII"
// (Han in full, tones and all), and dropped when that leaves no ASCII; as UTF-8.
std::string IcuLatin(const std::string& utf8, bool han) {
  UErrorCode error = U_ZERO_ERROR;
  std::unique_ptr<icu::Transliterator> any_latin(
      icu::Transliterator::createInstance("Any-Latin", UTRANS_FORWARD, error));
  std::unique_ptr<icu::Transliterator> latin_ascii(
      icu::Transliterator::createInstance("Latin-ASCII", UTRANS_FORWARD, error));
  EXPECT_TRUE(U_SUCCESS(error)) << u_errorName(error);
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
  any_latin->transliterate(text);
  icu::UnicodeString folded;
  for (int32_t at = 0; at < text.length();) {
    const UChar32 c = text.char32At(at);
    at += U16_LENGTH(c);
    icu::UnicodeString one(c);
    if (han || Cp437FromUnicode(static_cast<uint32_t>(c)) == 0) {
      latin_ascii->transliterate(one);
      if (one.length() == 0 || one.charAt(0) >= 0x80) continue;
    }
    folded += one;
  }
  std::string result;
  folded.toUTF8String(result);
  return result;
}

// Letters compared without case, and without spaces for Han, whose syllables ICU writes apart and a
// name joins.
std::string Comparable(const std::string& utf8, bool han) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
  text.foldCase();
  if (han) text.findAndReplace(" ", "");
  std::string result;
  text.toUTF8String(result);
  return result;
}

TEST(LatinTransliteration, NamesComeOutAsIcuWritesThem) {
  struct Case {
    const char* name;
    const char* expected;  // as UTF-8
    bool han;
  };
  const Case cases[] = {
      {"Иван Петров", "Ivan Petrov", false},
      {"Юрий Щукин", "Urij Sukin", false},
      {"Жанна Кузнецова", "Zanna Kuznecova", false},
      {"Наталья Смирнова", "Natal'â Smirnova", false},
      {"Σωκράτης Παππάς", "Sokrátes Pappás", false},
      {"Δημήτρης Νικολάκης", "Demetres Nikolákes", false},
      {"Φίλιππος", "Phílippos", false},
      {"Γιώργος Παπαδόπουλος", "Giorgos Papadópoulos", false},
      {"Ευάγγελος", "Euángelos", false},
      {"きょうこ", "Kyouko", false},
      {"ハットリ", "Hattori", false},
      {"王小明", "Wang Xiaoming", true},
      {"李娜", "Li Na", true},
      {"张伟", "Zhang Wei", true},
      {"محمد علي", "Mhmd Ly", false},
      {"فاطمة الزهراء", "Fatmt Alzhra", false},
      {"Łukasz Żółć", "Lukasz Zólc", false},
      {"Nguyễn Thị Minh Khai", "Nguyen Thi Minh Khai", false},
      {"Øystein Ørsted", "Oystein Orsted", false},
      {"Dvořák Antonín", "Dvorák Antonín", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ours = Shown(Transliterated(c.name));
    EXPECT_EQ(ours, c.expected);
    EXPECT_EQ(Comparable(ours, c.han), Comparable(IcuLatin(c.name, c.han), c.han));
  }
}

TEST(LatinTransliteration, TheLettersOfThePageAreKept) {
  std::string page;
  for (int byte = 32; byte < 256; ++byte) {
    if (byte == 127) continue;
    const uint32_t code_point = UnicodeFromCp437(static_cast<uint8_t>(byte));
    // The page's Greek letters are symbols there; a Greek name is transliterated whole.
    if (code_point >= 0x0370 && code_point <= 0x03FF) continue;
    char utf8[4];
    page.append(utf8, EncodeUtf8(code_point, utf8));
    EXPECT_EQ(Transliterated(std::string(utf8, EncodeUtf8(code_point, utf8))),
              std::string(1, static_cast<char>(byte)))
        << "byte " << byte;
  }
  EXPECT_EQ(Shown(Transliterated("Müller Åsa, Ñúñez François, Groß")), "Müller Åsa, Ñúñez François, Groß");
}

TEST(LatinTransliteration, OutputIsBoundedAndUnknownsAreMarked) {
  struct Case {
    const char* text;
    int capacity;
    const char* expected;
  };
  const Case cases[] = {
      {"Иван Петров", 6, "Ivan P"},
      {"王小明", 8, "Wang Xia"},
      {"", 10, ""},
      {"a\xff"
       "b",
       10, "a?b"},
      {"\xe2\x82\xac 5", 10, "? 5"},
      {"e\xcc\x81t\xc3\xa9", 10, "et\xc3\xa9"},  // a combining mark is dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Shown(Transliterated(c.text, c.capacity)), c.expected);
  }
}

}  // namespace

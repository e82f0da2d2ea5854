// Writes latin_transliteration_table.h: for each letter (and mark) of the Basic Multilingual Plane
// that code page 437 lacks, the code page 437 form of its Latin transliteration, so that every build
// (native, page, Windows) writes names the same way without linking ICU at run time.
//
// A letter's form is ICU's "Any-Latin" of the letter alone; each character of that form that the page
// has is kept, any other is folded by ICU's "Latin-ASCII" (Han syllables lose their tone marks
// altogether). Greek letters are transliterated even where the page has them as symbols (α, Σ, Ω),
// so that a Greek name comes out in one script. Letters ICU has no Latin form for are left out; a
// letter whose Latin form has nothing the page can show (Arabic's ʿ) is dropped. Then the pairs of
// letters ICU reads otherwise together. Forms are stored once each; letters point at them through
// runs of code points, pairs through a sorted list.
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/text/code_page_437.h"

namespace {

constexpr int kNoForm = 0x7FFF;
constexpr int kCaselessBit = 0x8000;
// Code points a run may skip over (as kNoForm) before a new run is cheaper.
constexpr uint32_t kLongestGap = 8;

std::unique_ptr<icu::Transliterator> Open(const char* id) {
  UErrorCode error = U_ZERO_ERROR;
  std::unique_ptr<icu::Transliterator> made(icu::Transliterator::createInstance(id, UTRANS_FORWARD, error));
  if (U_FAILURE(error)) {
    std::fprintf(stderr, "latin_transliteration_generator: ICU has no %s (%s)\n", id, u_errorName(error));
    std::exit(1);
  }
  return made;
}

bool IsGreek(UChar32 c) {
  UErrorCode error = U_ZERO_ERROR;
  return uscript_getScript(c, &error) == USCRIPT_GREEK;
}

bool IsHan(UChar32 c) {
  UErrorCode error = U_ZERO_ERROR;
  return uscript_getScript(c, &error) == USCRIPT_HAN;
}

bool PageKeeps(UChar32 c) { return Cp437FromUnicode(static_cast<uint32_t>(c)) != 0 && !IsGreek(c); }

struct Letter {
  std::string form;  // code page 437 bytes
  bool caseless = false;
};

// The page's bytes for a Latin text: characters the page has kept, others folded to ASCII, any that
// fold to nothing printable dropped. `to_ascii` folds everything (for Han).
std::string PageForm(const icu::UnicodeString& latin, icu::Transliterator& latin_ascii, bool to_ascii) {
  std::string form;
  for (int32_t at = 0; at < latin.length();) {
    const UChar32 c = latin.char32At(at);
    at += U16_LENGTH(c);
    if (!to_ascii && PageKeeps(c)) {
      form += static_cast<char>(Cp437FromUnicode(static_cast<uint32_t>(c)));
      continue;
    }
    icu::UnicodeString folded(c);
    latin_ascii.transliterate(folded);
    for (int32_t i = 0; i < folded.length(); ++i) {
      const UChar unit = folded.charAt(i);
      // ICU marks a small kana read alone with a tilde, which is no letter of a name.
      if (unit >= 0x20 && unit < 0x7F && unit != '~') form += static_cast<char>(unit);
    }
  }
  return form;
}

// "PH" for a capital Φ alone reads as a word in capitals; in a name it starts a word: "Ph".
void TitleCaseCapitals(std::string& form) {
  for (size_t i = 1; i < form.size(); ++i) {
    if (form[i] >= 'A' && form[i] <= 'Z') form[i] = static_cast<char>(form[i] - 'A' + 'a');
  }
}

std::string Literal(const std::string& bytes) {
  std::string text = "\"";
  for (const unsigned char byte : bytes) {
    char escaped[8];
    if (byte == '"' || byte == '\\' || byte == '?' || byte < 0x20 || byte >= 0x7F) {
      std::snprintf(escaped, sizeof escaped, "\\%03o", byte);
      text += escaped;
    } else {
      text += static_cast<char>(byte);
    }
  }
  return text + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: latin_transliteration_generator OUTPUT_DIR\n");
    return 2;
  }
  const std::unique_ptr<icu::Transliterator> any_latin = Open("Any-Latin");
  const std::unique_ptr<icu::Transliterator> latin_ascii = Open("Latin-ASCII");

  std::map<uint32_t, Letter> letters;
  for (UChar32 c = 0xA0; c <= 0xFFFF; ++c) {
    if (U_IS_SURROGATE(c) || (c >= 0xE000 && c <= 0xF8FF)) continue;
    const int32_t category_mask = U_MASK(u_charType(c));
    const bool mark = (category_mask & U_GC_M_MASK) != 0;
    if (!mark && !u_isalpha(c)) continue;
    if (PageKeeps(c)) continue;
    icu::UnicodeString latin(c);
    any_latin->transliterate(latin);
    if (latin == icu::UnicodeString(c) && !mark && u_getIntPropertyValue(c, UCHAR_SCRIPT) != USCRIPT_LATIN) {
      continue;  // ICU knows no Latin form
    }
    Letter letter;
    letter.form = PageForm(latin, *latin_ascii, IsHan(c));
    letter.caseless = !u_isUUppercase(c) && !u_isULowercase(c) && !mark;
    if (u_isUUppercase(c) && !IsHan(c) && u_getIntPropertyValue(c, UCHAR_SCRIPT) != USCRIPT_LATIN) {
      TitleCaseCapitals(letter.form);
    }
    letters[static_cast<uint32_t>(c)] = letter;
  }

  // Two letters that ICU reads together otherwise than one by one ("ου" is "ou", not "oy"; "きょ" is
  // "kyo"): monotonic Greek and the kana, where that happens within names. A pair ending in a capital
  // is left out: a name is seldom written in capitals, and those pairs would make the table ten times
  // larger.
  std::vector<UChar32> members;
  for (const auto& [code_point, letter] : letters) {
    if ((code_point >= 0x0386 && code_point <= 0x03CE) || (code_point >= 0x3041 && code_point <= 0x3096) ||
        (code_point >= 0x30A1 && code_point <= 0x30FA)) {
      members.push_back(static_cast<UChar32>(code_point));
    }
  }
  std::map<uint32_t, Letter> pairs;  // the first's code point << 16 | the second's
  for (const UChar32 first : members) {
    const Letter& one = letters[static_cast<uint32_t>(first)];
    for (const UChar32 second : members) {
      if (u_isUUppercase(second)) continue;
      UErrorCode error = U_ZERO_ERROR;
      if (uscript_getScript(first, &error) != uscript_getScript(second, &error)) continue;
      icu::UnicodeString latin(first);
      latin.append(second);
      any_latin->transliterate(latin);
      const std::string together = PageForm(latin, *latin_ascii, false);
      if (together == one.form + letters[static_cast<uint32_t>(second)].form) continue;
      pairs[static_cast<uint32_t>(first) << 16 | static_cast<uint32_t>(second)] = {together, one.caseless};
    }
  }

  // Each form once, then runs of code points pointing at them.
  std::map<std::string, int> form_index;
  std::vector<std::string> forms;
  for (const auto& [code_point, letter] : letters) {
    if (form_index.emplace(letter.form, static_cast<int>(forms.size())).second) forms.push_back(letter.form);
  }
  for (const auto& [key, pair] : pairs) {
    if (form_index.emplace(pair.form, static_cast<int>(forms.size())).second) forms.push_back(pair.form);
  }
  size_t forms_bytes = 0;
  for (const std::string& form : forms) forms_bytes += form.size();
  if (forms.size() >= kNoForm || forms_bytes > UINT16_MAX) {
    std::fprintf(stderr, "latin_transliteration_generator: %zu forms do not fit the table\n", forms.size());
    return 1;
  }
  struct Run {
    uint32_t first;
    std::vector<int> entries;
  };
  std::vector<Run> runs;
  for (const auto& [code_point, letter] : letters) {
    const int entry = form_index[letter.form] | (letter.caseless ? kCaselessBit : 0);
    if (!runs.empty()) {
      Run& last = runs.back();
      const uint32_t next = last.first + static_cast<uint32_t>(last.entries.size());
      if (code_point - next <= kLongestGap) {
        while (last.first + last.entries.size() < code_point) last.entries.push_back(kNoForm);
        last.entries.push_back(entry);
        continue;
      }
    }
    runs.push_back({code_point, {entry}});
  }

  const std::string path = std::string(argv[1]) + "/latin_transliteration_table.h";
  std::ofstream out(path, std::ios::binary);
  out << "// Generated by tools/latin_transliteration_generator.cpp from ICU " << U_ICU_VERSION
      << "; do not edit.\n#pragma once\n\n#include <cstdint>\n\n";
  out << "constexpr uint16_t kLatinNoForm = " << kNoForm << ";\nconstexpr uint16_t kLatinCaselessBit = 0x"
      << std::hex << kCaselessBit << std::dec << ";\n\n";
  out << "struct LatinRun {\n  uint16_t first;\n  uint16_t count;\n  uint16_t entries_at;\n};\n\n";
  out << "constexpr LatinRun kLatinRuns[] = {\n";
  size_t entries_at = 0;
  for (const Run& run : runs) {
    out << "    {0x" << std::hex << run.first << std::dec << ", " << run.entries.size() << ", " << entries_at
        << "},\n";
    entries_at += run.entries.size();
  }
  out << "};\n\n// Per code point of the runs: the index of its form, kLatinCaselessBit for a letter of a\n"
         "// script without capitals.\nconstexpr uint16_t kLatinEntries[] = {\n";
  int column = 0;
  for (const Run& run : runs) {
    for (const int entry : run.entries) {
      out << (column == 0 ? "    " : " ") << entry << ",";
      if (++column == 12) {
        out << "\n";
        column = 0;
      }
    }
  }
  out << (column == 0 ? "" : "\n") << "};\n\n";
  out << "struct LatinPair {\n  uint32_t letters;  // the first's code point << 16 | the second's\n"
         "  uint16_t entry;\n};\n\n// Pairs read together, sorted.\nconstexpr LatinPair kLatinPairs[] = {\n";
  for (const auto& [key, pair] : pairs) {
    out << "    {0x" << std::hex << key << std::dec << ", "
        << (form_index[pair.form] | (pair.caseless ? kCaselessBit : 0)) << "},\n";
  }
  out << "};\n\n// Where each form starts in kLatinForms; one more for the end.\n"
      << "constexpr uint16_t kLatinFormStarts[] = {\n";
  size_t start = 0;
  for (const std::string& form : forms) {
    out << "    " << start << ",\n";
    start += form.size();
  }
  out << "    " << start << "};\n\nconstexpr char kLatinForms[] =\n";
  std::string line;
  for (const std::string& form : forms) {
    line += form;
    if (line.size() > 60) {
      out << "    " << Literal(line) << "\n";
      line.clear();
    }
  }
  out << "    " << Literal(line) << ";\n";
  if (!out.flush()) {
    std::fprintf(stderr, "latin_transliteration_generator: cannot write %s\n", path.c_str());
    return 1;
  }
  std::printf("latin transliteration: %zu letters, %zu pairs, %zu runs, %zu forms of %zu bytes\n",
              letters.size(), pairs.size(), runs.size(), forms.size(), start);
  return 0;
}

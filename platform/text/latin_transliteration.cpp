// The table's forms strung together, two letters read together first where the table has the pair,
// with the two rules a table cannot hold: capitals at the start of words of scripts without them,
// and the spaces of a run of Han characters.
#include "platform/text/latin_transliteration.h"

#include <cstdint>

#include "latin_transliteration_table.h"
#include "platform/text/code_page_437.h"

namespace {

// The table's entry for a code point, or kLatinNoForm.
uint16_t EntryOf(uint32_t code_point) {
  int low = 0;
  int high = static_cast<int>(sizeof kLatinRuns / sizeof kLatinRuns[0]) - 1;
  while (low <= high) {
    const int middle = (low + high) / 2;
    const LatinRun& run = kLatinRuns[middle];
    if (code_point < run.first) {
      high = middle - 1;
    } else if (code_point >= static_cast<uint32_t>(run.first) + run.count) {
      low = middle + 1;
    } else {
      return kLatinEntries[run.entries_at + (code_point - run.first)];
    }
  }
  return kLatinNoForm;
}

// The entry of two letters read together, or kLatinNoForm.
uint16_t PairEntryOf(uint32_t first, uint32_t second) {
  if (first > 0xFFFF || second > 0xFFFF) return kLatinNoForm;
  const uint32_t letters = first << 16 | second;
  int low = 0;
  int high = static_cast<int>(sizeof kLatinPairs / sizeof kLatinPairs[0]) - 1;
  while (low <= high) {
    const int middle = (low + high) / 2;
    if (letters < kLatinPairs[middle].letters) {
      high = middle - 1;
    } else if (letters > kLatinPairs[middle].letters) {
      low = middle + 1;
    } else {
      return kLatinPairs[middle].entry;
    }
  }
  return kLatinNoForm;
}

bool IsHan(uint32_t code_point) {
  return (code_point >= 0x4E00 && code_point <= 0x9FFF) || (code_point >= 0x3400 && code_point <= 0x4DBF) ||
         (code_point >= 0xF900 && code_point <= 0xFAFF);
}

bool IsAsciiLetter(char byte) { return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'); }

char Capital(char byte) { return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte; }

struct Output {
  char* bytes;
  int capacity;
  int length;
};

void Put(Output& out, char byte) {
  if (out.length < out.capacity) out.bytes[out.length++] = byte;
}

// Whether the text written so far ends inside a word, so that the next letter is not its first.
bool InWord(const Output& out) {
  if (out.length == 0) return false;
  const char last = out.bytes[out.length - 1];
  return IsAsciiLetter(last) || static_cast<uint8_t>(last) >= 128 || last == '\'';
}

}  // namespace

int LatinTransliteration(const char* utf8, int size_bytes, char* out, int capacity) {
  Output output = {out, capacity, 0};
  int han_run = 0;  // Han characters in a row so far
  int at = 0;
  while (at < size_bytes) {
    const uint32_t code_point = NextUtf8CodePoint(utf8, size_bytes, &at);
    han_run = IsHan(code_point) ? han_run + 1 : 0;
    uint16_t entry = kLatinNoForm;
    if (at < size_bytes) {
      int after_next = at;
      entry = PairEntryOf(code_point, NextUtf8CodePoint(utf8, size_bytes, &after_next));
      if (entry != kLatinNoForm) at = after_next;
    }
    if (entry == kLatinNoForm) entry = EntryOf(code_point);
    if (entry == kLatinNoForm) {
      const uint8_t byte = Cp437FromUnicode(code_point);
      Put(output, static_cast<char>(byte != 0 ? byte : Cp437Transliterated(code_point)));
      continue;
    }
    const int form = entry & ~kLatinCaselessBit;
    const char* letters = kLatinForms + kLatinFormStarts[form];
    const int length = kLatinFormStarts[form + 1] - kLatinFormStarts[form];
    if (han_run == 2) Put(output, ' ');
    const bool capital =
        (entry & kLatinCaselessBit) != 0 && (han_run == 1 || han_run == 2 || !InWord(output));
    for (int i = 0; i < length; ++i) Put(output, i == 0 && capital ? Capital(letters[i]) : letters[i]);
  }
  return output.length;
}

// Fuzz target: the Latin transliteration of any bytes. Whatever the input, every byte written is a
// printable one of the page, nothing is written past the room given, and less room gives the
// beginning of what more room gives.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/text/latin_transliteration.h"

namespace {

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "latin transliteration fuzz: %s\n", what);
  std::abort();
}

constexpr int kRoomBytes = 1024;
constexpr char kGuard = '\x7F';

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256) return 0;
  const char* text = reinterpret_cast<const char*>(data);
  static char whole[kRoomBytes + 1];
  std::memset(whole, kGuard, sizeof whole);
  const int length = LatinTransliteration(text, static_cast<int>(size), whole, kRoomBytes);
  Require(length >= 0 && length <= kRoomBytes, "a length outside the room");
  Require(whole[kRoomBytes] == kGuard, "a byte past the room");
  for (int i = 0; i < length; ++i) {
    const uint8_t byte = static_cast<uint8_t>(whole[i]);
    Require(byte >= 32 && byte != 127, "a byte that is not printable");
  }
  const int room = length / 2;
  static char part[kRoomBytes + 1];
  std::memset(part, kGuard, sizeof part);
  const int part_length = LatinTransliteration(text, static_cast<int>(size), part, room);
  Require(part_length == room, "less room not filled");
  Require(part[room] == kGuard, "a byte past the smaller room");
  Require(std::memcmp(part, whole, static_cast<size_t>(room)) == 0, "less room gives another beginning");
  return 0;
}

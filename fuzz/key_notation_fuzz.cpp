// Fuzz target: the key-notation parser of scripted input. The input is parsed key by key to its end,
// once whole and once as it would arrive byte by byte; every step must cover bytes that are there,
// make progress, give the same keys both ways, and an error must format within its buffer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/text/key_notation.h"

namespace {

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "key notation fuzz: %s\n", what);
  std::abort();
}

struct Step {
  NotationStep step;
  uint8_t bytes[2];
  int count;
  bool operator==(const Step& other) const {
    return step == other.step && count == other.count && std::memcmp(bytes, other.bytes, 2) == 0;
  }
};

// Parses the first `available` bytes (all of them complete when `available` is the whole size).
// Stops at the end, at an error, or where more bytes are needed; returns where it stopped.
size_t ParseUpTo(const uint8_t* data, size_t available, bool complete, size_t at, std::vector<Step>& steps) {
  while (at < available) {
    const int left = static_cast<int>(available - at);
    const NotationKey key = ParseNotationKey(data + at, left, complete);
    Require(key.consumed_bytes >= 0 && key.consumed_bytes <= left, "a step covers bytes that are not there");
    if (key.step == NotationStep::NeedMore) {
      Require(!complete, "more bytes asked for after the end");
      return at;
    }
    if (key.step == NotationStep::UnknownName || key.step == NotationStep::UnclosedBrace) {
      char message[128];
      const int length = FormatNotationError(key, data + at, static_cast<long>(at), message, sizeof message);
      Require(length >= 0 && std::strlen(message) < sizeof message, "an error message past its buffer");
      steps.push_back({key.step, {0, 0}, 0});
      return available;
    }
    Require(key.step == NotationStep::Key || key.step == NotationStep::Break, "an end before the end");
    Require(key.consumed_bytes > 0, "a step that covers no byte");
    Step step = {key.step, {0, 0}, 0};
    if (key.step == NotationStep::Key) {
      Require(key.key.count == 1 || key.key.count == 2, "a key of neither one nor two bytes");
      step.count = key.key.count;
      std::memcpy(step.bytes, key.key.bytes, static_cast<size_t>(key.key.count));
    }
    steps.push_back(step);
    at += static_cast<size_t>(key.consumed_bytes);
  }
  return at;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::vector<Step> whole;
  ParseUpTo(data, size, true, 0, whole);
  Require(ParseNotationKey(data + size, 0, true).step == NotationStep::End, "no end at the end");

  std::vector<Step> trickled;
  size_t at = 0;
  for (size_t available = 1; available <= size && at < size; ++available) {
    at = ParseUpTo(data, available, available == size, at, trickled);
    if (!trickled.empty() && trickled.back().count == 0 && trickled.back().step != NotationStep::Break) break;
  }
  Require(trickled == whole, "the keys depend on how the input arrives");
  return 0;
}

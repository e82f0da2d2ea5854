// Fuzz target: the display-driver decoder (EGAVGA.BGI). Whatever the bytes, it returns a result;
// when it says Valid, the mode is the display's one mode.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/display/driver_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (DecodeDriverFile(data, size) != DriverFileResult::Valid) return 0;
  const auto at = [&](size_t offset) { return data[offset] | (data[offset + 1] << 8); };
  if (size != kDriverFileBytes || at(10) != 640 || at(12) != 480 || at(14) != kColourCount) {
    std::fprintf(stderr, "driver file fuzz: a valid driver with another mode\n");
    std::abort();
  }
  return 0;
}

// Fuzz target: the display-driver decoder (EGAVGA.BGI). Whatever the bytes, it returns a result;
// when it says Valid, the mode is the display's one mode.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/display/driver_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DriverFile driver;
  if (DecodeDriverFile(data, size, driver) != DriverFileResult::Valid) return 0;
  if (driver.width_px != 640 || driver.height_px != 480 || driver.colour_count != kColourCount) {
    std::fprintf(stderr, "driver file fuzz: a valid driver with another mode\n");
    std::abort();
  }
  return 0;
}

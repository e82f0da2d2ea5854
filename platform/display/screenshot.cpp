// The pictures of the framebuffer the tests ask for (PEOPLEX_SCREENSHOTS): one before each key
// wait and one at the end, numbered in the folder named. The PNG writer is png_writer.cpp.
#include "platform/display/screenshot.h"

#include <cstdio>
#include <cstdlib>

#include "platform/program/program.h"

namespace {

// Kept for the whole run and shared by both screenshot functions. The count rises before a picture
// is written, so one that fails leaves a gap in the numbers.
struct ScreenshotState {
  bool looked_up = false;
  const char* directory = nullptr;
  int taken = 0;
};

ScreenshotState& State() {
  static ScreenshotState state;
  return state;
}

// The environment is read on the first call only, and an empty value counts as unset. The result
// points at getenv's own string, not a copy.
const char* Directory() {
  ScreenshotState& state = State();
  if (!state.looked_up) {
    state.looked_up = true;
    const char* directory = std::getenv("PEOPLEX_SCREENSHOTS");
    state.directory = (directory != nullptr && *directory != '\0') ? directory : nullptr;
  }
  return state.directory;
}

}  // namespace

void ScreenshotBeforeKey() {
  const char* directory = Directory();
  if (directory == nullptr) return;
  char path[kPathBytes];
  // Counted up first, so the first picture is 0001.png; after 9999 the names grow to five digits.
  std::snprintf(path, sizeof path, "%s/%04d.png", directory, ++State().taken);
  WritePng(Screen(), path);
}

// Leaves the count alone, and an exit.png from an earlier run is overwritten.
void ScreenshotAtExit() {
  const char* directory = Directory();
  if (directory == nullptr) return;
  char path[kPathBytes];
  std::snprintf(path, sizeof path, "%s/exit.png", directory);
  WritePng(Screen(), path);
}

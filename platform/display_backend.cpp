/*
 * Picks the display backend once, from the environment on the first call; later changes to
 * PEOPLEX_VIDEO go unnoticed.
 */
#include "platform/display_backend.h"

#include <cstdlib>
#include <cstring>

DisplayBackend& ActiveBackend() {
  static DisplayBackend& backend = [] () -> DisplayBackend& {
    const char* video = std::getenv("PEOPLEX_VIDEO");
    if (video != nullptr && std::strcmp(video, "headless") == 0) return HeadlessBackend();
    return WindowBackend();
  }();
  return backend;
}

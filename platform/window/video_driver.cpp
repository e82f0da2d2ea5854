// Picks the SDL video driver and the starting scale from the environment.
#include "platform/window/video_driver.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/display/framebuffer.h"

namespace {

bool Set(const char* name) {
  const char* value = SDL_getenv(name);
  return value != nullptr && value[0] != '\0';
}

}  // namespace

bool StartDesktopVideo(char* failure, int failure_size) {
  if (Set("SDL_VIDEODRIVER")) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    SDL_snprintf(failure, static_cast<size_t>(failure_size), "the window system refused: %s", SDL_GetError());
    return false;
  }
  if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
    SDL_snprintf(failure, static_cast<size_t>(failure_size),
                 "no display: set DISPLAY, or PEOPLEX_VIDEO=headless for scripts");
    return false;
  }
  const bool wayland_session = Set("WAYLAND_DISPLAY");
  for (const char* driver : {"x11", "wayland"}) {
    if (std::strcmp(driver, "wayland") == 0 && !wayland_session) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  }
  SDL_snprintf(failure, static_cast<size_t>(failure_size), "the window system refused: %s", SDL_GetError());
  return false;
}

int StartScale() {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  const int scale = std::min(usable.w / kScreenWidthPx, usable.h / kScreenHeightPx);
  return std::max(scale, 1);
}

#include "platform/window/video_driver.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/framebuffer.h"

bool StartDesktopVideo() {
  const char* requested = SDL_getenv("SDL_VIDEODRIVER");
  if (requested != nullptr && requested[0] != '\0') return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  const bool wayland_session = wayland != nullptr && wayland[0] != '\0';
  for (const char* driver : {"x11", "wayland"}) {
    if (std::strcmp(driver, "wayland") == 0 && !wayland_session) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  }
  return false;
}

int StartScale() {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  const int scale = std::min(usable.w / kScreenWidthPx, usable.h / kScreenHeightPx);
  return std::max(scale, 1);
}

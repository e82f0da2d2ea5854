// Picks the SDL video driver and the starting scale from the environment.
#include "platform/window/video_driver.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/display/framebuffer.h"
#include "platform/window/scaler.h"
#include "platform/window/wayland_probe.h"

namespace {

bool Set(const char* name) {
  const char* value = SDL_getenv(name);
  return value != nullptr && value[0] != '\0';
}

}  // namespace

bool StartDesktopVideo(char* failure, int failure_size) {
  if (Set("SDL_VIDEODRIVER")) {
    // The window library crashes on some compositors it cannot use; ask the compositor first.
    if (std::strncmp(SDL_getenv("SDL_VIDEODRIVER"), "wayland", 7) == 0 &&
        !WaylandCompositorUsable(failure, failure_size)) {
      if (!Set("DISPLAY")) return false;
      std::fprintf(stderr, "peoplex: %s; the window opens on the X display %s instead\n", failure,
                   SDL_getenv("DISPLAY"));
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
      SDL_setenv("SDL_VIDEODRIVER", "x11", 1);
    }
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
    if (std::strcmp(driver, "wayland") == 0) {
      if (!wayland_session) break;
      if (!WaylandCompositorUsable(failure, failure_size)) return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  }
  SDL_snprintf(failure, static_cast<size_t>(failure_size), "the window system refused: %s", SDL_GetError());
  return false;
}

int StartScale() {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  // A Wayland desktop reports no panels and the window's decoration is drawn around it later; the
  // title bar of the decoration plugin is about this high.
  constexpr int kWaylandTitleBarPx = 40;
  const bool wayland = std::strcmp(SDL_GetCurrentVideoDriver(), "wayland") == 0;
  return ScaleThatFits(usable.w, usable.h, 0, wayland ? kWaylandTitleBarPx : 0);
}

void FitWindowToDesktop(SDL_Window* window) {
  // The frame's size arrives as an event once the window manager has framed the window.
  SDL_PumpEvents();
  int top = 0, left = 0, bottom = 0, right = 0;
  SDL_Rect usable;
  if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0 ||
      SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window), &usable) != 0)
    return;
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  const int scale = ScaleThatFits(usable.w, usable.h, left + right, top + bottom);
  if (kScreenWidthPx * scale >= width) return;
  SDL_SetWindowSize(window, kScreenWidthPx * scale, kScreenHeightPx * scale);
  SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

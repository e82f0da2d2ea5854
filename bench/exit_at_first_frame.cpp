// Preloaded into a window program (LD_PRELOAD) by bench/compare.sh: the program ends as soon as
// its first frame has reached the display, so that the time from start to first frame of two
// programs can be taken alike, as the run time of each. SDL's X11 update waits for the server to
// take the picture before it returns.
#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window) {
  using Update = int (*)(SDL_Window*);
  const auto update = reinterpret_cast<Update>(dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface"));
  const int result = update != nullptr ? update(window) : -1;
  _exit(result == 0 ? 0 : 3);
}

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  using Update = int (*)(SDL_Window*, const SDL_Rect*, int);
  const auto update = reinterpret_cast<Update>(dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects"));
  const int result = update != nullptr ? update(window, rects, count) : -1;
  _exit(result == 0 ? 0 : 3);
}

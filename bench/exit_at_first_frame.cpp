// Preloaded into a window program (LD_PRELOAD) by bench/compare.sh: the program ends as soon as
// its first frame has reached the display, so that the time from start to first frame of two
// programs can be taken alike, as the run time of each. SDL's X11 update waits for the server to
// take the picture before it returns. SDL is looked up where it was loaded, which for a program
// that loads it with a module of its own is not the global scope.
#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

namespace {

void* SdlFunction(const char* name) {
  void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
  return sdl != nullptr ? dlsym(sdl, name) : nullptr;
}

}  // namespace

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window) {
  using Update = int (*)(SDL_Window*);
  const auto update = reinterpret_cast<Update>(SdlFunction("SDL_UpdateWindowSurface"));
  _exit(update != nullptr && update(window) == 0 ? 0 : 3);
}

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  using Update = int (*)(SDL_Window*, const SDL_Rect*, int);
  const auto update = reinterpret_cast<Update>(SdlFunction("SDL_UpdateWindowSurfaceRects"));
  _exit(update != nullptr && update(window, rects, count) == 0 ? 0 : 3);
}

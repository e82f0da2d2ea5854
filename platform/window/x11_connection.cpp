// Kept apart from window.cpp because the X headers declare global names (Screen, Window,
// None) that clash with the program's own.
#include "platform/window/x11_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace {

bool ConnectionLost = false;

// Xlib calls both once it has found the connection broken. Its own versions print a line and call
// exit(1); returning instead leaves the ending to the program.
int OnConnectionError(Display*) {
  ConnectionLost = true;
  return 0;
}
void OnConnectionLost(Display*, void*) { ConnectionLost = true; }

}  // namespace

void WatchX11Connection(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    XSetIOErrorHandler(OnConnectionError);
    XSetIOErrorExitHandler(info.info.x11.display, OnConnectionLost, nullptr);
  }
}

bool X11ConnectionLost() { return ConnectionLost; }

// Kept apart from window.cpp because the X headers declare global names (Screen, Window,
// None) that clash with the program's own.
#include "platform/window/x11_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace {

bool ConnectionLost = false;
Display* WatchedDisplay = nullptr;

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
    WatchedDisplay = info.info.x11.display;
  }
}

void ForgetX11Connection() { WatchedDisplay = nullptr; }

int X11ConnectionFd() {
  return WatchedDisplay != nullptr && !ConnectionLost ? ConnectionNumber(WatchedDisplay) : -1;
}

// QueuedAfterFlush also sends what waits in the output buffer and takes in what has arrived on the
// connection, so that 0 means a wait on the connection's descriptor cannot sleep past an event.
bool X11EventsQueued() {
  return WatchedDisplay != nullptr && !ConnectionLost && XEventsQueued(WatchedDisplay, QueuedAfterFlush) > 0;
}

bool X11ConnectionLost() { return ConnectionLost; }

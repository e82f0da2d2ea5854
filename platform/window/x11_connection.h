// The window backend's guard against losing the X server (the session ends, the server dies): Xlib
// then reports the loss instead of ending the process, so the program can still end as a confirmed
// Quit does. It only watches; it draws nothing and reads no input. Other video drivers are left alone.
#pragma once

struct SDL_Window;

// From now on a broken connection of this window's X display is remembered instead of ending the
// process. Nothing happens when the window is not on X11.
void WatchX11Connection(SDL_Window* window);
// True once the connection is broken: nothing may touch the display any more.
bool X11ConnectionLost();

// The window backend's guard against losing the X server (the session ends, the server dies): Xlib
// then reports the loss instead of ending the process, so the program can still end as a confirmed
// Quit does. It also hands out the connection's descriptor, so that a key wait can sleep on it. It
// draws nothing and reads no input. Other video drivers are left alone.
#pragma once

struct SDL_Window;

// From now on a broken connection of this window's X display is remembered instead of ending the
// process. Nothing happens when the window is not on X11.
void WatchX11Connection(SDL_Window* window);
// True once the connection is broken: nothing may touch the display any more.
bool X11ConnectionLost();
// The window is going: nothing more is asked of its display.
void ForgetX11Connection();
// The watched connection's descriptor, or -1 when there is none (not X11, or lost).
int X11ConnectionFd();
// True when Xlib holds events that SDL has not taken yet, or some have arrived on the connection.
bool X11EventsQueued();

// A look at a Wayland compositor before the window library is let near it: some compositors (one
// without any input device, for one) make the library crash while it starts, instead of refusing.
// It only connects, lists what the compositor offers, and lets go; it draws and reads nothing.
#pragma once

// True when the compositor named by WAYLAND_DISPLAY answers and offers what a window needs: a
// compositor, shared memory, the desktop shell and a seat (keyboard input). Otherwise `why` says
// what is missing, in words for the user.
bool WaylandCompositorUsable(char* why, int why_size);

// Which of SDL's video drivers the window may use, and the scale it starts at.
#pragma once

// Only a desktop counts as a display: left to itself SDL would fall back to an offscreen driver
// that shows nothing, and the program would wait for keys nobody can type. A driver named in
// SDL_VIDEODRIVER is the user's explicit choice and is taken as it is. True when video started;
// otherwise `failure` says why, in words for the user.
bool StartDesktopVideo(char* failure, int failure_size);

// The largest whole-number scale at which the framebuffer's window and its frame fit the desktop's
// usable area. Before the window exists its frame is not known: on Wayland the decoration's title
// bar is allowed for, on X11 nothing (FitWindowToDesktop corrects that once the frame is there).
int StartScale();

struct SDL_Window;
// Once the window is shown and the desktop has framed it: a smaller whole-number scale, centred
// again, when the window with its frame is larger than the usable area. The user's own later
// resizing is not touched.
void FitWindowToDesktop(SDL_Window* window);

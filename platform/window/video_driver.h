// Which of SDL's video drivers the window may use, and the scale it starts at.
#pragma once

// Only a desktop counts as a display: left to itself SDL would fall back to an offscreen driver
// that shows nothing, and the program would wait for keys nobody can type. A driver named in
// SDL_VIDEODRIVER is the user's explicit choice and is taken as it is. True when video started;
// otherwise `failure` says why, in words for the user.
bool StartDesktopVideo(char* failure, int failure_size);

// The largest whole-number scale at which the framebuffer fits the desktop's usable area.
int StartScale();

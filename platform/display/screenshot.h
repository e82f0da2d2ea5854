// PNG pictures of the framebuffer: the test interface's PEOPLEX_SCREENSHOTS=DIR, and a plain writer.
#pragma once

#include "platform/display/framebuffer.h"

// 640 x 480, palette PNG with the display's 16 colours. False when the file cannot be written.
bool WritePng(const Framebuffer& frame, const char* path);
// DIR/0001.png, DIR/0002.png, ... before each key is taken; nothing when the variable is unset.
void ScreenshotBeforeKey();
// DIR/exit.png as the program ends.
void ScreenshotAtExit();

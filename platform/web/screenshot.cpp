// Screenshots in a page: the page's canvas is the picture (the tests read its pixels), so nothing
// is written here.
#include "platform/display/screenshot.h"

bool WritePng(const Framebuffer&, const char*) { return false; }
void ScreenshotBeforeKey() {}
void ScreenshotAtExit() {}

#include "platform/program.h"

#include <unistd.h>

#include <cstdio>

#include "platform/screenshot.h"
#include "platform/trace.h"

void HaltProgram(int status) {
  Trace("halt %d", status);
  ScreenshotAtExit();
  std::fflush(stdout);
  std::fflush(stderr);
  // The display is left as it is; the desktop takes the window down with the process.
  _exit(status);
}

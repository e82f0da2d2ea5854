// The one place that chooses what the program shows its screens on: the desktop window, or no
// window at all for scripts and tests (PEOPLEX_VIDEO=headless). Everything else happens in
// RunProgram.
#include "app/start_program.h"

#include <cstdlib>
#include <cstring>

#include "app/main_loop.h"
#include "platform/display/active_backend.h"
#include "platform/display/headless_backend.h"
#include "platform/display/screenshot.h"
#include "platform/display/window_backend.h"
#include "platform/printer/printer_channel.h"
#include "platform/program/program.h"

bool HeadlessRequested() {
  const char* video = std::getenv("PEOPLEX_VIDEO");
  return video != nullptr && std::strcmp(video, "headless") == 0;
}

void StartProgram() {
  // However the program ends, what a printout has sent to a print queue is printed.
  RunAtHalt(FinishPrinterJob);
  RunAtHalt(ScreenshotAtExit);
  // Waiting for a key means any printout has ended: its print job goes out whole then.
  RunBeforeKeyWait(FinishPrinterJob);
  const char* video = std::getenv("PEOPLEX_VIDEO");
  const bool headless = HeadlessRequested();
  if (video != nullptr && video[0] != '\0' && !headless) {
    TellUser(
        "PEOPLEX_VIDEO=%s is not known: it takes \"headless\" (no window, keys from standard input); "
        "leave it unset for the window",
        video);
  }
  SetDisplayBackend(headless ? HeadlessBackend() : WindowBackend());
  RunProgram();
}

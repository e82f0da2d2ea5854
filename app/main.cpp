// Peoplex: a contacts directory. Arguments are ignored. This is the one place that chooses what the
// program shows its screens on: the desktop window, or no window at all for scripts and tests
// (PEOPLEX_VIDEO=headless). Everything else happens in RunProgram.
#include <cstdlib>
#include <cstring>

#include "app/main_loop.h"
#include "platform/display/active_backend.h"
#include "platform/display/headless_backend.h"
#include "platform/display/screenshot.h"
#include "platform/display/window_backend.h"
#include "platform/files/file.h"
#include "platform/input/signals.h"
#include "platform/printer/printer_channel.h"
#include "platform/program/program.h"

namespace {

// First of all, before any constructor of the program or of the libraries it uses runs, so that a
// signal in the program's first moments is input, not the end. Only the system's loader of shared
// libraries runs before this, and nothing of the program can run earlier. Closed standard
// descriptors are taken first, or the signal pipe would become the program's standard input.
void InstallSignalHandlersFirst(int, char**, char**) {
  ReserveStandardDescriptors();
  InstallSignalHandlers();
}
__attribute__((section(".preinit_array"),
               used)) void (*const kFirstOfAll)(int, char**, char**) = InstallSignalHandlersFirst;

}  // namespace

int main() {
  // However the program ends, what a printout has sent to a print queue is printed.
  RunAtHalt(FinishPrinterJob);
  RunAtHalt(ScreenshotAtExit);
  // Waiting for a key means any printout has ended: its print job goes out whole then.
  RunBeforeKeyWait(FinishPrinterJob);
  const char* video = std::getenv("PEOPLEX_VIDEO");
  const bool headless = video != nullptr && std::strcmp(video, "headless") == 0;
  if (video != nullptr && video[0] != '\0' && !headless) {
    TellUser(
        "PEOPLEX_VIDEO=%s is not known: it takes \"headless\" (no window, keys from standard input); "
        "leave it unset for the window",
        video);
  }
  SetDisplayBackend(headless ? HeadlessBackend() : WindowBackend());
  RunProgram();
}

// Peoplex in a browser page: the entry the page calls once it has loaded the data folder from the
// browser's storage and taken the data file's lock; the page's twin of main.cpp. No signals reach a
// page; Ctrl-Break comes from the keyboard, and the printer is a file whose printouts go to the page.
#include <stdlib.h>
#include <sys/stat.h>

#include "app/main_loop.h"
#include "platform/display/active_backend.h"
#include "platform/display/framebuffer.h"
#include "platform/display/screen_text.h"
#include "platform/program/program.h"
#include "platform/web/canvas_backend.h"
#include "platform/web/page_storage.h"
#include "platform/web/printout_collector.h"

namespace {

// The page keeps the program's last screen once it has ended, as it was when the program ended
// (its graphics may have been closed by then), so the user sees where it stopped.
void PresentLastScreen() { CanvasBackend().Present(Screen()); }

}  // namespace

int main() {
  // A page's file system starts with every permission masked, so files it creates could not be
  // opened again: the mask of a desktop session instead.
  umask(022);
  PreparePagePrinter();
  setenv("PEOPLEX_LPT1", kPagePrinterPath, 1);
  NoteStoredDataFile();
  RunAtHalt(PresentLastScreen);
  RunAtHalt(ScreenTextBeforeKey);
  RunAtHalt(FlushStorageIfChanged);
  RunAtHalt(OfferPrintout);
  RunBeforeKeyWait(FlushStorageIfChanged);
  RunBeforeKeyWait(OfferPrintout);
  SetDisplayBackend(CanvasBackend());
  RunProgram();
}

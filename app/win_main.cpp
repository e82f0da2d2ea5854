// Peoplex on Windows. Arguments are ignored. Before anything else every file and the standard
// input and output are in binary mode (platform/win/binary_mode.cpp) and the console's control
// events are input; then the program enters its data folder and starts as on POSIX.
#include "app/start_program.h"
#include "platform/input/signals.h"
#include "platform/win/start_folder.h"

namespace {

// Right after the binary mode, before the rest.
__attribute__((constructor(102))) void TakeControlEventsFirst() { InstallSignalHandlers(); }

}  // namespace

int main() {
  EnterDataFolder();
  if (!HeadlessRequested()) LeaveOwnConsole();
  StartProgram();
}

// Peoplex on Windows. Arguments are ignored. Before anything else every file and the standard
// input and output are in binary mode (the trace, the keys and the printouts are bytes, not text
// with line ends to translate) and the console's control events are input; then the program
// enters its data folder and starts as on POSIX.
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>

#include "app/start_program.h"
#include "platform/input/signals.h"
#include "platform/win/start_folder.h"

namespace {

// A Windows program has no earlier moment than the first constructors: this runs before the rest.
__attribute__((constructor(101))) void TakeEverythingInBinaryFirst() {
  _fmode = _O_BINARY;
  for (int fd = 0; fd <= 2; ++fd) _setmode(fd, _O_BINARY);
  InstallSignalHandlers();
}

}  // namespace

int main() {
  EnterDataFolder();
  if (!HeadlessRequested()) LeaveOwnConsole();
  StartProgram();
}

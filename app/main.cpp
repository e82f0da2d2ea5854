// Peoplex: a contacts directory, on POSIX. Arguments are ignored. The signal handlers come first of
// all; then StartProgram chooses the display and runs the program.
#include "app/start_program.h"
#include "platform/files/file.h"
#include "platform/input/signals.h"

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

int main() { StartProgram(); }

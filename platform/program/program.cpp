// The end of the program, the lines for the user, and the procedures run at the end and before key waits.
#include "platform/program/program.h"

#include <unistd.h>

#include <array>
#include <cassert>
#include <cstdarg>
#include <cstdio>

#include "platform/program/trace.h"

namespace {

// These limits size fixed arrays, so registering needs no heap; a fifth halt procedure or a third
// key-wait one stops at the assert in its register function.
constexpr int kMaxHaltProcedures = 4;
constexpr int kMaxKeyWaitProcedures = 2;

struct ProgramState {
  std::array<HaltProcedure, kMaxHaltProcedures> at_halt{};
  int at_halt_count = 0;
  std::array<KeyWaitProcedure, kMaxKeyWaitProcedures> before_key_wait{};
  int before_key_wait_count = 0;
  QuitHandler quit_handler = nullptr;
  // Set once and never cleared, because the handler ends the process instead of returning.
  bool quit_running = false;
};

ProgramState State;

}  // namespace

void HaltProgram(int status) {
  Trace("halt %d", status);
  // Runs before the flushes so that whatever the procedures print still goes out.
  for (int i = 0; i < State.at_halt_count; ++i) State.at_halt[i]();
  // _exit does not flush the stdio buffers, so text left in them would be lost.
  std::fflush(stdout);
  std::fflush(stderr);
  // The display is left as it is; the desktop takes the window down with the process.
  _exit(status);
}

void TellUser(const char* format, ...) {
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  // Cuts a longer message to 1023 bytes and a NUL; the line end is added below, so a cut message
  // still ends its line.
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  std::fprintf(stderr, "peoplex: %s\n", text);
  std::fflush(stderr);
}

void RunAtHalt(HaltProcedure procedure) {
  assert(State.at_halt_count < kMaxHaltProcedures && "raise kMaxHaltProcedures");
  State.at_halt[State.at_halt_count++] = procedure;
}

void RunBeforeKeyWait(KeyWaitProcedure procedure) {
  assert(State.before_key_wait_count < kMaxKeyWaitProcedures && "raise kMaxKeyWaitProcedures");
  State.before_key_wait[State.before_key_wait_count++] = procedure;
}

void RunKeyWaitProcedures() {
  // The procedures stay registered and run again at the next wait, so each must bear repeated
  // calls.
  for (int i = 0; i < State.before_key_wait_count; ++i) State.before_key_wait[i]();
}

void SetQuitHandler(QuitHandler handler) { State.quit_handler = handler; }

bool HasQuitHandler() { return State.quit_handler != nullptr; }

bool QuitHandlerRunning() { return State.quit_running; }

void RunQuitHandler() {
  assert(State.quit_handler != nullptr && "a quit request without a handler is Ctrl-Break");
  // Set before the call, so key waits made inside the handler already see it.
  State.quit_running = true;
  State.quit_handler();
  assert(false && "the quit handler must end the program (HaltProgram), not return");
  // Keeps the [[noreturn]] promise where asserts are compiled out; the halt procedures do not run
  // on this path.
  _exit(1);
}

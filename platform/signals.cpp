#include "platform/signals.h"

#include <signal.h>

namespace {

volatile sig_atomic_t BreakSignalled = 0;
volatile sig_atomic_t QuitSignalled = 0;

void OnBreakSignal(int) { BreakSignalled = 1; }
void OnQuitSignal(int) { QuitSignalled = 1; }

void Install(int signal_number, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocking read of the keys returns with EINTR so the signal is seen at once.
  action.sa_flags = 0;
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
  Install(SIGINT, OnBreakSignal);
  Install(SIGTERM, OnQuitSignal);
  Install(SIGHUP, OnQuitSignal);
  Install(SIGPIPE, SIG_IGN);
  Install(SIGXFSZ, SIG_IGN);
}

InputEvent::Kind TakeSignalEvent() {
  if (BreakSignalled != 0) {
    BreakSignalled = 0;
    return InputEvent::Kind::Break;
  }
  if (QuitSignalled != 0) {
    QuitSignalled = 0;
    return InputEvent::Kind::Quit;
  }
  return InputEvent::Kind::None;
}

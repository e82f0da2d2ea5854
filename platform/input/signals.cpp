// The signal handlers and their self-pipe: each signal sets a flag and writes one wake-up byte.
#include "platform/input/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

volatile sig_atomic_t BreakSignalled = 0;
volatile sig_atomic_t QuitSignalled = 0;
// The self-pipe: each signal writes one byte, so a poll on the read end wakes however late it starts.
int WakePipe[2] = {-1, -1};
// Set before a byte goes into the pipe and cleared only before the pipe is drained, so whenever the
// pipe holds a byte this is set: with it clear there is nothing to read, and no read is tried.
volatile sig_atomic_t WakeBytesSent = 0;

void Wake() {
  const int saved_errno = errno;
  WakeBytesSent = 1;
  const char byte = 1;
  if (write(WakePipe[1], &byte, 1) < 0) {
    // A full pipe already wakes the reader.
  }
  errno = saved_errno;
}

void OnBreakSignal(int) {
  BreakSignalled = 1;
  Wake();
}
void OnQuitSignal(int) {
  QuitSignalled = 1;
  Wake();
}

void DrainWakePipe() {
  char bytes[64];
  while (read(WakePipe[0], bytes, sizeof bytes) > 0) {
  }
}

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
  if (WakePipe[0] < 0 && pipe2(WakePipe, O_NONBLOCK | O_CLOEXEC) != 0) WakePipe[0] = WakePipe[1] = -1;
  Install(SIGINT, OnBreakSignal);
  Install(SIGTERM, OnQuitSignal);
  Install(SIGHUP, OnQuitSignal);
  Install(SIGPIPE, SIG_IGN);
  Install(SIGXFSZ, SIG_IGN);
}

InputEvent::Kind TakeSignalEvent() {
  // Drained before the flags are read: a signal landing in between leaves its byte behind (and the
  // mark set), which costs one spurious wake-up and one more drain, never a lost signal.
  if (WakeBytesSent != 0) {
    WakeBytesSent = 0;
    if (WakePipe[0] >= 0) DrainWakePipe();
  }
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

int SignalWakeFd() { return WakePipe[0]; }

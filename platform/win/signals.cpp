// Console control events become input, as signals do on POSIX: Ctrl+C and Ctrl+Break are
// Ctrl-Break; closing the console, logging off and shutting down ask to quit. The handler runs on
// a thread of its own: it sets a flag and writes one wake-up byte into a pipe that the key waits
// watch. For a quit it then holds the system off (which ends the process once the handler
// returns) while the program saves and ends itself.
#include "platform/input/signals.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>

namespace {

constexpr unsigned kWakePipeBytes = 256;
// Windows gives a closing console five seconds and a shutdown some more; the save takes far less.
constexpr DWORD kQuitGraceMs = 20000;

std::atomic<bool> BreakSignalled{false};
std::atomic<bool> QuitSignalled{false};
std::atomic<bool> WakeBytesSent{false};
int WakePipe[2] = {-1, -1};

void Wake() {
  WakeBytesSent = true;
  const char byte = 1;
  if (_write(WakePipe[1], &byte, 1) < 0) {
    // A full pipe already wakes the reader.
  }
}

BOOL WINAPI OnControlEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      BreakSignalled = true;
      Wake();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      QuitSignalled = true;
      Wake();
      Sleep(kQuitGraceMs);
      return TRUE;
    default:
      return FALSE;
  }
}

// Only what the pipe holds is read: a read of an empty pipe would wait.
void DrainWakePipe() {
  DWORD waiting = 0;
  const HANDLE pipe = reinterpret_cast<HANDLE>(_get_osfhandle(WakePipe[0]));
  char bytes[64];
  while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0) {
    const unsigned wanted = waiting < sizeof bytes ? static_cast<unsigned>(waiting) : sizeof bytes;
    if (_read(WakePipe[0], bytes, wanted) <= 0) return;
  }
}

}  // namespace

void InstallSignalHandlers() {
  if (WakePipe[0] < 0 && _pipe(WakePipe, kWakePipeBytes, _O_BINARY | _O_NOINHERIT) != 0) {
    WakePipe[0] = WakePipe[1] = -1;
  }
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

InputEvent::Kind TakeSignalEvent() {
  if (WakeBytesSent.exchange(false) && WakePipe[0] >= 0) DrainWakePipe();
  if (BreakSignalled.exchange(false)) return InputEvent::Kind::Break;
  if (QuitSignalled.exchange(false)) return InputEvent::Kind::Quit;
  return InputEvent::Kind::None;
}

int SignalWakeFd() { return WakePipe[0]; }

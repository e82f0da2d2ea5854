// One run of the built program in its desktop window on a test X server: a fresh folder holding
// the driver and font files (and a data file when given), the trace and screenshots switched on,
// and the program started in the background so the test can type into its window. It does not
// judge the run; when the test has failed it keeps the folder and prints what the program left.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/background_process.h"
#include "tests/support/x_server.h"

namespace xtest {

constexpr const char* kWindowTitle = "Peoplex v2.0";
// Bounds for the waits below; a healthy run needs a small part of them.
constexpr int kStartTimeoutMs = 15000;
constexpr int kStepTimeoutMs = 10000;

class WindowProgram {
 public:
  // With no server the program runs with neither DISPLAY nor WAYLAND_DISPLAY set. Entries of
  // `extra_environment` ("NAME=value") come last.
  WindowProgram(const XServer* server, const std::optional<std::string>& data_file,
                const std::vector<std::string>& extra_environment = {});
  ~WindowProgram();
  WindowProgram(const WindowProgram&) = delete;
  WindowProgram& operator=(const WindowProgram&) = delete;

  // Empty when the program was started; otherwise why not.
  const std::string& Failure() const { return failure_; }
  pid_t Pid() const { return process_.Pid(); }
  const std::string& Folder() const { return folder_; }

  // The program's window (found once, then remembered); 0 when it did not appear in time.
  unsigned long Window();
  // Waits until screenshot `n` (from 1) is complete: the program has shown its screen and waits for
  // its n-th key. False after `timeout_ms`.
  bool WaitForKeyWait(int n, int timeout_ms = kStepTimeoutMs);
  // Waits until the trace holds a line starting with `prefix`.
  bool WaitForTrace(const std::string& prefix, int timeout_ms = kStepTimeoutMs);
  // Focuses the window, then types UTF-8 text or presses xdotool key names ("Return", "ctrl+Pause").
  bool Type(const std::string& text);
  bool Keys(const std::vector<std::string>& keys);
  std::optional<int> WaitForExit(int timeout_ms = kStepTimeoutMs);
  void SendSignal(int signal_number) { process_.SendSignal(signal_number); }

  std::string ScreenshotPath(int n) const;
  std::optional<std::string> DataFile() const;  // nothing when there is no peoplex.dat
  std::vector<std::string> Trace() const;
  std::vector<int> KeysRead() const;  // the `key K` values in order
  std::string Out() const;
  std::string Err() const;

 private:
  const XServer* server_;
  std::string folder_;
  std::string failure_;
  unsigned long window_ = 0;
  BackgroundProcess process_;
};

}  // namespace xtest

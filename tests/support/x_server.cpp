// A private X server (Xvfb) with a window manager for the window tests, and the X tools they use.
#include "tests/support/x_server.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace xtest {

namespace {

// The debian python with python3-xlib, whatever interpreter comes first in PATH.
constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kClientScript = PEOPLEX_TEST_DATA_DIR "/../support/x_client.py";
constexpr int kServerStartTimeoutMs = 10000;
constexpr int kWindowManagerStartTimeoutMs = 10000;
// The wait loops look at their deadline only between tool runs, so one slow run can carry them
// past it by about this long.
constexpr int kToolTimeoutMs = 10000;
constexpr int kServerStopTimeoutMs = 3000;
constexpr int kDisplayAttempts = 40;
constexpr int kPollIntervalMs = 20;

// Either file is enough to count the number as taken. This is only a first filter: another server
// can still claim the number before Xvfb starts.
bool DisplayLooksTaken(int number) {
  struct stat info;
  const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
  const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
  return stat(lock.c_str(), &info) == 0 || stat(socket.c_str(), &info) == 0;
}

// Reads what Xvfb writes to its -displayfd descriptor once it accepts clients; false when it ends
// or stays silent until the deadline.
bool AwaitDisplayfd(int descriptor, BackgroundProcess& server, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string seen;
  while (std::chrono::steady_clock::now() < deadline) {
    // The short poll lets the loop notice within about 20 ms that the server has ended, instead of
    // sleeping until the deadline.
    pollfd ready = {descriptor, POLLIN, 0};
    if (poll(&ready, 1, kPollIntervalMs) > 0) {
      char buffer[32];
      const ssize_t count = read(descriptor, buffer, sizeof buffer);
      // The number can arrive in pieces, so they are collected until the line end shows that it is
      // complete.
      if (count > 0) seen.append(buffer, static_cast<size_t>(count));
      if (seen.find('\n') != std::string::npos) return true;
      // A count of 0 means that every write end of the pipe is closed, so nothing more can come.
      if (count == 0) return false;
    }
    if (!server.Running()) return false;
  }
  return false;
}

}  // namespace

// The order matters: the logs of both processes go into the scratch folder, and the window manager
// needs the display name that StartServer sets. The first failure stops the rest and stays in
// failure_.
XServer::XServer(int width_px, int height_px, WindowManager window_manager)
    : window_manager_kind_(window_manager) {
  scratch_folder_ = MakeScratchFolder("x");
  if (scratch_folder_.empty()) {
    failure_ = "cannot make a scratch folder";
    return;
  }
  if (!StartServer(width_px, height_px)) return;
  if (window_manager == WindowManager::Openbox) StartWindowManager();
}

XServer::~XServer() {
  // The processes are ended before the folder goes, because their logs lie in it.
  Stop();
  if (!scratch_folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(scratch_folder_, ignored);
  }
}

void XServer::Stop() {
  // The window manager is a client of the server, so it is asked to end while its display still
  // exists. Each process gets SIGTERM and up to 3 seconds before it is killed.
  window_manager_.SendSignal(SIGTERM);
  if (!window_manager_.WaitForExit(kServerStopTimeoutMs).has_value()) window_manager_.Kill();
  server_.SendSignal(SIGTERM);
  if (!server_.WaitForExit(kServerStopTimeoutMs).has_value()) {
    server_.Kill();
    // A killed server leaves its lock and socket behind; nobody else can own them.
    if (display_number_ >= 0) {
      std::remove(("/tmp/.X" + std::to_string(display_number_) + "-lock").c_str());
      std::remove(("/tmp/.X11-unix/X" + std::to_string(display_number_)).c_str());
    }
  }
}

// Display numbers start at a point that depends on the process, so tests started side by side try
// different ones first; a number whose lock or socket exists is skipped, and when two servers still
// race for one, Xvfb itself refuses the second, which then tries the next number.
bool XServer::StartServer(int width_px, int height_px) {
  // Process 12345 starts at 200 + 345 = 545 and tries up to 584. Numbers that are skipped count as
  // attempts too.
  const int first = 200 + static_cast<int>(getpid() % 500);
  const std::string screen = std::to_string(width_px) + "x" + std::to_string(height_px) + "x24";
  for (int attempt = 0; attempt < kDisplayAttempts; ++attempt) {
    const int number = first + attempt;
    if (DisplayLooksTaken(number)) continue;
    int ready_pipe[2];
    if (pipe(ready_pipe) != 0) break;
    ProcessLaunch launch;
    launch.argv = {"Xvfb",       ":" + std::to_string(number),
                   "-screen",    "0",
                   screen,       "-nolisten",
                   "tcp",        "-noreset",
                   "-displayfd", "3"};
    launch.environment = BaseEnvironment();
    launch.err_path = scratch_folder_ + "/xvfb.log";
    // The write end of the pipe becomes descriptor 3 in the server, the number given to -displayfd
    // above.
    launch.descriptor_3 = ready_pipe[1];
    const bool started = server_.Start(launch);
    // The parent must close its own copy of the write end. While it stays open, the read in
    // AwaitDisplayfd would not see the end of the pipe when the server dies.
    close(ready_pipe[1]);
    const bool ready = started && AwaitDisplayfd(ready_pipe[0], server_, kServerStartTimeoutMs);
    close(ready_pipe[0]);
    if (ready) {
      // The number is stored only once the server is ready. Stop deletes the lock and socket of
      // display_number_, and those of a number that was refused may belong to another server.
      display_number_ = number;
      display_name_ = ":" + std::to_string(number);
      return true;
    }
    // A server that came up too late or stayed silent must be gone before server_ is used for the
    // next number.
    server_.Kill();
    // When the program cannot be started at all, another display number would not help, so the
    // search ends here.
    if (!started) {
      failure_ = "cannot start Xvfb: " + server_.Failure();
      return false;
    }
  }
  failure_ = "Xvfb did not come up on any display tried; its last words: " +
             ReadFileBytes(scratch_folder_ + "/xvfb.log");
  return false;
}

bool XServer::StartWindowManager() {
  ProcessLaunch launch;
  launch.argv = {"openbox", "--sm-disable"};
  launch.environment = ClientEnvironment();
  // Its settings and caches go to the scratch folder, not to the tester's home.
  for (std::string& entry : launch.environment) {
    if (entry.rfind("HOME=", 0) == 0) entry = "HOME=" + scratch_folder_;
  }
  launch.err_path = scratch_folder_ + "/openbox.log";
  // A started process does not yet manage windows, so the loop below asks the client script until
  // it exits with 0. If openbox ends first, the loop breaks and its log goes into the failure
  // text.
  if (!window_manager_.Start(launch)) {
    failure_ = "cannot start openbox: " + window_manager_.Failure();
    return false;
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kWindowManagerStartTimeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!window_manager_.Running()) break;
    if (RunTool({kPython, kClientScript, "window-manager"}, ClientEnvironment(), kToolTimeoutMs)
            .exit_status == 0) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollIntervalMs));
  }
  failure_ = "openbox did not take over the screen: " + ReadFileBytes(scratch_folder_ + "/openbox.log");
  return false;
}

std::vector<std::string> XServer::ClientEnvironment() const {
  std::vector<std::string> environment = BaseEnvironment();
  // The display name is empty until StartServer has succeeded, so this is of use only after that.
  environment.push_back("DISPLAY=" + display_name_);
  return environment;
}

bool XServer::Xdotool(const std::vector<std::string>& arguments) const {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const ToolResult result = RunTool(argv, ClientEnvironment(), kToolTimeoutMs);
  if (result.exit_status != 0) {
    // The failure is recorded without ending the test, so callers still have to check the result.
    // Client stays quiet instead, because WaitForWindow calls it repeatedly and expects it to fail
    // until the window is there.
    ADD_FAILURE() << "xdotool failed (status " << result.exit_status << "): " << result.errors;
    return false;
  }
  return true;
}

std::optional<std::string> XServer::Client(const std::vector<std::string>& arguments) const {
  std::vector<std::string> argv = {kPython, kClientScript};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const ToolResult result = RunTool(argv, ClientEnvironment(), kToolTimeoutMs);
  if (result.exit_status != 0) return std::nullopt;
  return result.output;
}

unsigned long XServer::WaitForWindow(pid_t pid, const std::string& title, int timeout_ms) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (const std::optional<std::string> found = Client({"window", std::to_string(pid), title})) {
      // strtoul reads the leading decimal digits and stops at the line end that follows them.
      return std::strtoul(found->c_str(), nullptr, 10);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollIntervalMs));
  }
  return 0;
}

std::optional<WindowGeometry> XServer::Geometry(unsigned long window) const {
  const std::optional<std::string> printed = Client({"geometry", std::to_string(window)});
  if (!printed.has_value()) return std::nullopt;
  WindowGeometry geometry;
  std::istringstream in(*printed);
  in >> geometry.x >> geometry.y >> geometry.width_px >> geometry.height_px;
  // One check covers all four numbers: after a failed read the stream stays failed, so short or
  // malformed output gives nothing.
  if (!in) return std::nullopt;
  return geometry;
}

bool XServer::Fullscreen(unsigned long window) const {
  const std::optional<std::string> printed = Client({"fullscreen", std::to_string(window)});
  // Only the first character is compared, so a line end after it does no harm. A failed command
  // also gives false.
  return printed.has_value() && printed->rfind("1", 0) == 0;
}

bool XServer::Focus(unsigned long window) const {
  // With a window manager the request goes through it; without one the focus is set directly.
  const char* command = window_manager_kind_ == WindowManager::None ? "windowfocus" : "windowactivate";
  // With --sync xdotool waits until the window has the focus, so keys sent next do not go to
  // another window.
  return Xdotool({command, "--sync", std::to_string(window)});
}

std::optional<RgbImage> XServer::Grab(int x, int y, int width_px, int height_px) const {
  // Every grab from this server writes the same file, so a picture has to be read back before the
  // next grab replaces it.
  const std::string path = scratch_folder_ + "/grab.ppm";
  if (!Client({"grab", std::to_string(x), std::to_string(y), std::to_string(width_px),
               std::to_string(height_px), path})
           .has_value()) {
    return std::nullopt;
  }
  return ReadPpm(path);
}

bool XServer::RequestClose(unsigned long window) const {
  // True means that the client command succeeded, not that the window has closed; a test has to
  // wait for that separately.
  return Client({"close", std::to_string(window)}).has_value();
}

}  // namespace xtest

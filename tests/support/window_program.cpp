// Starting the built program in its window on a test X server, typing into it and reading what it left.
#include "tests/support/window_program.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "shared_constants.h"
#include "tests/support/files.h"
#include "tests/support/launcher.h"
#include "tests/support/scratch_folder.h"

namespace xtest {

namespace {

// The waits below sleep this long between looks at the run folder, so a result is noticed about 20
// ms late at worst, plus the time one look takes.
constexpr int kPollIntervalMs = 20;
constexpr int kTypingDelayMs = 15;

}  // namespace

// Each step that fails stores its reason in failure_ and returns early instead of throwing, so the
// object still exists and its destructor still clears away a half-filled folder. A test has to
// look at Failure() before it uses the run.
WindowProgram::WindowProgram(const XServer* server, const std::optional<std::string>& data_file,
                             const std::vector<std::string>& extra_environment)
    : server_(server) {
  folder_ = MakeScratchFolder("window");
  if (folder_.empty()) {
    failure_ = "cannot make the run folder";
    return;
  }
  std::error_code error;
  for (const char* name : kRunTimeFileNames) {
    std::filesystem::copy_file(std::string(PEOPLEX_DIST_DIR) + "/" + name, folder_ + "/" + name, error);
    if (error) {
      failure_ = std::string("cannot copy ") + name + " from " + PEOPLEX_DIST_DIR + ": " + error.message();
      return;
    }
  }
  std::filesystem::create_directory(folder_ + "/shots", error);
  if (data_file.has_value()) {
    WriteFileBytes(folder_ + "/peoplex.dat", *data_file);
  }
  ProcessLaunch launch;
  launch.argv = {std::string(PEOPLEX_DIST_DIR) + "/peoplex"};
  // A launcher command replaces the whole argument list, the built program's path included; an
  // empty one leaves the built program in place.
  if (const std::vector<std::string> launcher = LauncherCommand(); !launcher.empty()) launch.argv = launcher;
  launch.environment = server != nullptr ? server->ClientEnvironment() : BaseEnvironment();
  for (const auto& [name, value] : LauncherVariables()) launch.environment.push_back(name + "=" + value);
  launch.environment.push_back("PEOPLEX_TRACE=" + folder_ + "/trace.txt");
  launch.environment.push_back("PEOPLEX_SCREENSHOTS=" + folder_ + "/shots");
  launch.environment.push_back("PEOPLEX_LPT1=" + folder_ + "/printer.txt");
  launch.environment.insert(launch.environment.end(), extra_environment.begin(), extra_environment.end());
  launch.folder = folder_;
  launch.out_path = folder_ + "/out.txt";
  launch.err_path = folder_ + "/err.txt";
  if (!process_.Start(launch)) failure_ = "cannot start the program: " + process_.Failure();
}

// The process is killed before the folder is read or removed, so the program is not still writing
// there. HasFailure() looks at the whole current test, so a failed check elsewhere in the test
// keeps this folder too.
WindowProgram::~WindowProgram() {
  process_.Kill();
  ResetLauncher();
  if (folder_.empty()) return;
  if (::testing::Test::HasFailure()) {
    std::printf(
        "The run folder is kept: %s\n  screenshots: %s/shots (exit.png is the last screen)\n"
        "  standard output:\n%s\n  standard error:\n%s\n",
        folder_.c_str(), folder_.c_str(), Out().c_str(), Err().c_str());
    return;
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

// Only a found window is remembered. After a timeout window_ is still 0, so the next call waits
// the full kStartTimeoutMs again; a failed start returns 0 without waiting.
unsigned long WindowProgram::Window() {
  if (window_ == 0 && server_ != nullptr && failure_.empty()) {
    window_ = server_->WaitForWindow(process_.Pid(), kWindowTitle, kStartTimeoutMs);
  }
  return window_;
}

bool WindowProgram::WaitForKeyWait(int n, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  const std::string path = ScreenshotPath(n);
  while (std::chrono::steady_clock::now() < deadline) {
    // A picture that reads back whole has been written out completely.
    if (ReadPng(path).has_value()) return true;
    // The program may finish the picture and end between the read above and this check, so the
    // file is read once more before giving up.
    if (!process_.Running()) return ReadPng(path).has_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollIntervalMs));
  }
  return false;
}

// The trace is read before the deadline is checked, so even a timeout of 0 looks once. Lines
// already there count too: a prefix that matched earlier matches again at once.
bool WindowProgram::WaitForTrace(const std::string& prefix, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    for (const std::string& line : Trace()) {
      if (line.rfind(prefix, 0) == 0) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline || !process_.Running()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollIntervalMs));
  }
}

// Window() has to run before Focus(), because it fills in window_. The "--" keeps text that begins
// with a dash from being taken as an xdotool option.
bool WindowProgram::Type(const std::string& text) {
  if (server_ == nullptr || Window() == 0 || !server_->Focus(window_)) return false;
  return server_->Xdotool({"type", "--delay", std::to_string(kTypingDelayMs), "--", text});
}

bool WindowProgram::Keys(const std::vector<std::string>& keys) {
  if (server_ == nullptr || Window() == 0 || !server_->Focus(window_)) return false;
  std::vector<std::string> arguments = {"key", "--delay", std::to_string(kTypingDelayMs), "--"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  return server_->Xdotool(arguments);
}

std::optional<int> WindowProgram::WaitForExit(int timeout_ms) { return process_.WaitForExit(timeout_ms); }

// The number is padded to four digits: n = 7 gives /shots/0007.png under the run folder.
std::string WindowProgram::ScreenshotPath(int n) const {
  char name[32];
  std::snprintf(name, sizeof name, "/shots/%04d.png", n);
  return folder_ + name;
}

std::optional<std::string> WindowProgram::DataFile() const {
  return ReadFileIfThere(folder_ + "/peoplex.dat");
}

std::vector<std::string> WindowProgram::Trace() const {
  return SplitLines(ReadFileBytes(folder_ + "/trace.txt"));
}

std::vector<int> WindowProgram::KeysRead() const {
  std::vector<int> keys;
  for (const std::string& line : Trace()) {
    // The number starts after the four characters of "key ", so "key 13" gives 13.
    if (line.rfind("key ", 0) == 0) keys.push_back(std::stoi(line.substr(4)));
  }
  return keys;
}

std::string WindowProgram::Out() const { return ReadFileBytes(folder_ + "/out.txt"); }
std::string WindowProgram::Err() const { return ReadFileBytes(folder_ + "/err.txt"); }

}  // namespace xtest

#include "tests/support/background_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace xtest {

namespace {

constexpr int kPollIntervalMs = 10;

int OpenForChild(const std::string& path, int flags) {
  return open(path.empty() ? "/dev/null" : path.c_str(), flags | O_CLOEXEC, 0644);
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string TemporaryFile() {
  char name[] = "/tmp/peoplex-tool-XXXXXX";
  const int descriptor = mkstemp(name);
  if (descriptor < 0) return "";
  close(descriptor);
  return name;
}

}  // namespace

BackgroundProcess::~BackgroundProcess() { Kill(); }

bool BackgroundProcess::Start(const ProcessLaunch& launch) {
  if (launch.argv.empty()) {
    failure_ = "no program named";
    return false;
  }
  // Everything the child needs is prepared before fork, so the child only calls async-signal-safe
  // functions.
  std::vector<char*> arguments;
  for (const std::string& argument : launch.argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  std::vector<char*> environment;
  std::string path_value = "/usr/bin:/bin";
  for (const std::string& entry : launch.environment) {
    environment.push_back(const_cast<char*>(entry.c_str()));
    if (entry.rfind("PATH=", 0) == 0) path_value = entry.substr(5);
  }
  environment.push_back(nullptr);
  std::vector<std::string> candidates;
  if (launch.argv[0].find('/') != std::string::npos) {
    candidates.push_back(launch.argv[0]);
  } else {
    std::stringstream directories(path_value);
    std::string directory;
    while (std::getline(directories, directory, ':')) {
      if (!directory.empty()) candidates.push_back(directory + "/" + launch.argv[0]);
    }
  }
  const int in = launch.stdin_fd >= 0 ? dup(launch.stdin_fd) : open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out = OpenForChild(launch.out_path, O_WRONLY | O_CREAT | O_TRUNC);
  const int err = OpenForChild(launch.err_path, O_WRONLY | O_CREAT | O_TRUNC);
  if (in < 0 || out < 0 || err < 0) {
    failure_ = "cannot open the child's standard files: " + std::string(std::strerror(errno));
    if (in >= 0) close(in);
    if (out >= 0) close(out);
    if (err >= 0) close(err);
    return false;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    // Should the test itself be killed, its servers and programs go with it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (launch.descriptor_3 >= 0) dup2(launch.descriptor_3, 3);
    // The test's own signal dispositions are not the child's business.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    if (!launch.folder.empty() && chdir(launch.folder.c_str()) != 0) _exit(126);
    for (const std::string& candidate : candidates)
      execve(candidate.c_str(), arguments.data(), environment.data());
    _exit(127);
  }
  close(in);
  close(out);
  close(err);
  if (pid < 0) {
    failure_ = "fork failed: " + std::string(std::strerror(errno));
    return false;
  }
  pid_ = pid;
  ended_ = false;
  return true;
}

bool BackgroundProcess::Reap(int options) {
  if (pid_ <= 0 || ended_) return ended_;
  int status = 0;
  const pid_t result = waitpid(pid_, &status, options);
  if (result != pid_) return false;
  ended_ = true;
  if (WIFEXITED(status)) {
    exit_status_ = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    exit_status_ = -1;
    term_signal_ = WTERMSIG(status);
  }
  return true;
}

bool BackgroundProcess::Running() { return pid_ > 0 && !Reap(WNOHANG); }

std::optional<int> BackgroundProcess::WaitForExit(int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!Reap(WNOHANG)) {
    if (pid_ <= 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollIntervalMs));
  }
  return exit_status_;
}

void BackgroundProcess::SendSignal(int signal_number) {
  if (pid_ > 0 && !ended_) kill(pid_, signal_number);
}

void BackgroundProcess::Kill() {
  if (pid_ <= 0 || ended_) return;
  kill(pid_, SIGKILL);
  Reap(0);
}

ToolResult RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                   int timeout_ms) {
  ToolResult result;
  ProcessLaunch launch;
  launch.argv = argv;
  launch.environment = environment;
  launch.out_path = TemporaryFile();
  launch.err_path = TemporaryFile();
  BackgroundProcess child;
  if (!launch.out_path.empty() && !launch.err_path.empty() && child.Start(launch)) {
    const std::optional<int> status = child.WaitForExit(timeout_ms);
    child.Kill();
    if (status.has_value()) result.exit_status = *status;
    result.output = ReadWhole(launch.out_path);
    result.errors = ReadWhole(launch.err_path);
  } else {
    result.errors = child.Failure();
  }
  if (!launch.out_path.empty()) std::remove(launch.out_path.c_str());
  if (!launch.err_path.empty()) std::remove(launch.err_path.c_str());
  return result;
}

std::vector<std::string> BaseEnvironment() {
  std::vector<std::string> environment;
  const char* path = std::getenv("PATH");
  const char* home = std::getenv("HOME");
  environment.push_back(std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin"));
  environment.push_back(std::string("HOME=") + (home != nullptr ? home : "/tmp"));
  environment.push_back("LANG=C.UTF-8");
  return environment;
}

}  // namespace xtest

// Starting, waiting for and ending the tests' child processes, and running short tools to their end.
#include "tests/support/background_process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include "tests/support/files.h"

namespace xtest {

namespace {

// In microseconds. The wait in WaitForExit doubles from 100 up to this cap: 100, 200, 400, 800,
// 1600, then 2000 each time.
constexpr int kMaxPollIntervalUs = 2000;
constexpr uid_t kNobody = 65534;

int OpenForChild(const std::string& path, int flags) {
  return open(path.empty() ? "/dev/null" : path.c_str(), flags | O_CLOEXEC, 0644);
}

// A close-on-exec copy of `fd` numbered above 3; `owned` closes the original.
int CopyAbove3(int fd, bool owned) {
  // A failed open passes straight through, so Fork can check all three descriptors in one place.
  if (fd < 0) return -1;
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 4);
  if (owned) close(fd);
  return copy;
}

// Creates an empty file and returns its name, or "" on failure. The descriptor is closed because
// the child's output is opened by path later; removing the file is left to the caller.
std::string TemporaryFile() {
  char name[] = "/tmp/peoplex-tool-XXXXXX";
  const int descriptor = mkstemp(name);
  if (descriptor < 0) return "";
  close(descriptor);
  return name;
}

}  // namespace

BackgroundProcess::~BackgroundProcess() { Kill(); }

bool BackgroundProcess::Fork(const ProcessLaunch& launch, const std::function<void()>& in_child) {
  // Copies above the child's own numbers, so that no dup2 below lands on one still to be used.
  const int in = CopyAbove3(launch.stdin_fd >= 0 ? launch.stdin_fd : open("/dev/null", O_RDONLY | O_CLOEXEC),
                            launch.stdin_fd < 0);
  const int out = CopyAbove3(
      launch.stdout_fd >= 0 ? launch.stdout_fd : OpenForChild(launch.out_path, O_WRONLY | O_CREAT | O_TRUNC),
      launch.stdout_fd < 0);
  const int err = CopyAbove3(
      launch.stderr_fd >= 0 ? launch.stderr_fd : OpenForChild(launch.err_path, O_WRONLY | O_CREAT | O_TRUNC),
      launch.stderr_fd < 0);
  // Either all three copies exist or none is kept: the ones that did open are closed before giving
  // up.
  if (in < 0 || out < 0 || err < 0) {
    failure_ = "cannot open the child's standard files: " + std::string(std::strerror(errno));
    if (in >= 0) close(in);
    if (out >= 0) close(out);
    if (err >= 0) close(err);
    return false;
  }
  // What this process has buffered is written once, by this process, not again by the child.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    // Should the test itself be killed, its servers and programs go with it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // dup2 clears close-on-exec on its target, so 0, 1 and 2 survive the exec while the copies do
    // not. The copies are numbered 4 or higher, so descriptor 3 is still intact for the step
    // below.
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    // dup2 onto itself would keep close-on-exec.
    if (launch.descriptor_3 == 3) fcntl(3, F_SETFD, 0);
    if (launch.descriptor_3 > 3) dup2(launch.descriptor_3, 3);
    // The output paths were opened before the fork, so relative ones are resolved against the
    // test's folder, not this one. _exit skips the exit handlers and buffers inherited from the
    // test.
    if (!launch.folder.empty() && chdir(launch.folder.c_str()) != 0) _exit(126);
    if (launch.file_size_limit_bytes) {
      const auto bytes = static_cast<rlim_t>(*launch.file_size_limit_bytes);
      // Soft and hard limit are equal, so an unprivileged child cannot raise it again.
      const rlimit limit = {bytes, bytes};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The order matters: once setuid has given up root, the groups and gid could no longer be
    // changed.
    if (launch.run_as_nobody && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
      _exit(126);
    in_child();
    // Reached only when `in_child` returns, which for Start means that no candidate could be
    // exec'd.
    _exit(127);
  }
  // The parent drops its copies even when fork failed. A pipe's write end left open here would
  // keep its reader from ever seeing the end. Descriptors passed in by the caller stay open and
  // remain the caller's to close.
  close(in);
  close(out);
  close(err);
  if (pid < 0) {
    failure_ = "fork failed: " + std::string(std::strerror(errno));
    return false;
  }
  // Results of an earlier child are cleared, so the object can be used again once that child has
  // ended.
  pid_ = pid;
  ended_ = false;
  exit_status_ = -1;
  term_signal_ = 0;
  return true;
}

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
  // The program is searched for in the child's PATH, not the test's; if several entries set PATH,
  // the last one counts.
  for (const std::string& entry : launch.environment) {
    environment.push_back(const_cast<char*>(entry.c_str()));
    if (entry.rfind("PATH=", 0) == 0) path_value = entry.substr(5);
  }
  environment.push_back(nullptr);
  std::vector<std::string> candidates;
  // With PATH=/usr/bin:/bin, a bare "ls" gives /usr/bin/ls and then /bin/ls; a name containing a
  // slash is taken as it is.
  if (!launch.program.empty()) {
    candidates.push_back(launch.program);
  } else if (launch.argv[0].find('/') != std::string::npos) {
    candidates.push_back(launch.argv[0]);
  } else {
    std::stringstream directories(path_value);
    std::string directory;
    while (std::getline(directories, directory, ':')) {
      if (!directory.empty()) candidates.push_back(directory + "/" + launch.argv[0]);
    }
  }
  const int keep_up_to = launch.descriptor_3 >= 0 ? 3 : 2;
  return Fork(launch, [&] {
    // Nothing of the test leaks into the program: no other descriptor, no blocked signal, and the
    // test's own signal dispositions are not the program's business.
    for (int fd = keep_up_to + 1; fd < 1024; ++fd) close(fd);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // An ignored signal stays ignored across exec, so the defaults are restored explicitly.
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(signal_number, SIG_DFL);
    if (launch.before_exec) launch.before_exec();
    // execve returns only on failure, so reaching the next round means the previous candidate did
    // not start.
    for (const std::string& candidate : candidates)
      execve(candidate.c_str(), arguments.data(), environment.data());
    static constexpr char kFailed[] = "exec failed\n";
    if (write(STDERR_FILENO, kFailed, sizeof kFailed - 1) < 0) _exit(127);
  });
}

bool BackgroundProcess::StartBody(const std::function<void()>& body, const ProcessLaunch& wiring) {
  return Fork(wiring, [&] {
    body();
    // _exit does not flush stdio, so whatever the body printed would be lost without this.
    std::fflush(nullptr);
    _exit(kChildBodyReturned);
  });
}

// Collects the child's status at most once; afterwards the stored result answers, because the pid
// may by then belong to another process. With WNOHANG a child still running gives false, with 0
// the call blocks.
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

// Asking may itself reap the child; a later WaitForExit then returns the stored status.
bool BackgroundProcess::Running() { return pid_ > 0 && !Reap(WNOHANG); }

std::optional<int> BackgroundProcess::WaitForExit(int timeout_ms) {
  if (timeout_ms < 0) {
    if (!Reap(0)) return std::nullopt;
    return exit_status_;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // Short children are seen ending soon; long ones are looked at every few milliseconds.
  auto interval = std::chrono::microseconds(100);
  // The child is looked at before the clock, so a timeout of 0 still notices one that has already
  // ended.
  while (!Reap(WNOHANG)) {
    if (pid_ <= 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(interval);
    interval = std::min(interval * 2, std::chrono::microseconds(kMaxPollIntervalUs));
  }
  return exit_status_;
}

void BackgroundProcess::SendSignal(int signal_number) {
  // A reaped pid is never signalled, since the system may have given it to another process.
  if (pid_ > 0 && !ended_) kill(pid_, signal_number);
}

void BackgroundProcess::Kill() {
  if (pid_ <= 0 || ended_) return;
  kill(pid_, SIGKILL);
  Reap(0);
}

ToolResult RunTool(const ToolCall& call) {
  ToolResult result;
  ProcessLaunch launch;
  launch.argv = call.argv;
  launch.environment = call.environment;
  launch.folder = call.folder;
  launch.before_exec = call.before_exec;
  // Output goes to files rather than pipes, so a tool that prints a lot cannot block on a full
  // pipe while nobody reads.
  launch.out_path = TemporaryFile();
  launch.err_path = TemporaryFile();
  // The input waits in a file, so a tool that reads little or nothing of it never blocks the test.
  const std::string in_path = call.input.empty() ? "" : TemporaryFile();
  if (!in_path.empty() && WriteFileBytes(in_path, call.input))
    launch.stdin_fd = open(in_path.c_str(), O_RDONLY);
  BackgroundProcess child;
  if (!launch.out_path.empty() && !launch.err_path.empty() && (call.input.empty() || launch.stdin_fd >= 0) &&
      child.Start(launch)) {
    const std::optional<int> status = child.WaitForExit(call.timeout_ms);
    // Does nothing after a normal end. After a timeout it kills and reaps the tool, so exit_status
    // stays -1, term_signal normally becomes SIGKILL, and the output so far is still collected.
    child.Kill();
    if (status.has_value()) result.exit_status = *status;
    result.term_signal = child.TermSignal();
    result.output = ReadFileBytes(launch.out_path);
    result.errors = ReadFileBytes(launch.err_path);
  } else {
    result.errors = child.Failure().empty() ? "cannot make the tool's files" : child.Failure();
  }
  if (launch.stdin_fd >= 0) close(launch.stdin_fd);
  for (const std::string& path : {launch.out_path, launch.err_path, in_path}) {
    if (!path.empty()) std::remove(path.c_str());
  }
  return result;
}

ToolResult RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                   int timeout_ms) {
  ToolCall call;
  call.argv = argv;
  call.environment = environment;
  call.timeout_ms = timeout_ms;
  return RunTool(call);
}

std::vector<std::string> EnvironmentOf(const Variables& base, const Variables& changes) {
  Variables variables = base;
  for (const auto& change : changes) {
    const auto same_name = [&change](const auto& variable) { return variable.first == change.first; };
    const auto found = std::find_if(variables.begin(), variables.end(), same_name);
    // Base A=1 with changes A=2, A=3, B=4 gives A=3, B=4: a changed name keeps its place, a new
    // one goes to the end.
    if (found != variables.end()) {
      found->second = change.second;
    } else {
      variables.push_back(change);
    }
  }
  std::vector<std::string> environment;
  for (const auto& [name, value] : variables) environment.push_back(name + "=" + value);
  return environment;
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

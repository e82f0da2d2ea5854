// The one way the tests start a process: a program (exec'd with exactly the environment given) or a
// piece of test code (forked), with its standard files, folder, file-size limit and user wired as
// the launch says; wait for it with a bound, and never leave it behind (the destructor kills and
// reaps it). It does not look at what the child prints; callers read the files or pipes they
// pointed it at.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace xtest {

// Status of a forked child whose body returned instead of ending the process.
constexpr int kChildBodyReturned = 99;

struct ProcessLaunch {
  // argv[0] is looked up in the PATH of `environment`, unless `program` names the file to run.
  std::vector<std::string> argv;
  std::string program;
  std::vector<std::string> environment;  // "NAME=value": the whole environment of the child
  std::string folder;                    // working directory; empty: the current one
  std::string out_path;                  // standard output; empty: /dev/null
  std::string err_path;                  // standard error; empty: /dev/null
  // When not -1, these descriptors of ours become the child's standard input (else /dev/null),
  // output and error (instead of the paths above) and its descriptor 3.
  int stdin_fd = -1;
  int stdout_fd = -1;
  int stderr_fd = -1;
  int descriptor_3 = -1;
  std::optional<long> file_size_limit_bytes;  // RLIMIT_FSIZE of the child
  bool run_as_nobody = false;                 // uid and gid 65534, no supplementary groups
  // Runs in the child just before the program is exec'd, after all of the above: to close a standard
  // file, set a limit or a umask. Async-signal-safe calls only.
  std::function<void()> before_exec;
};

class BackgroundProcess {
 public:
  BackgroundProcess() = default;
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;
  ~BackgroundProcess();

  // False when the child could not be started (the reason is in `Failure()`).
  bool Start(const ProcessLaunch& launch);
  // Runs `body` in a forked child wired as `wiring` says (its argv, program and environment are not
  // used: the child is a copy of this process). The child flushes and exits with
  // kChildBodyReturned when the body returns.
  bool StartBody(const std::function<void()>& body, const ProcessLaunch& wiring);
  pid_t Pid() const { return pid_; }
  bool Running();
  // The exit status once the child has ended, -1 when a signal ended it; nothing when it is still
  // running after `timeout_ms` (a negative one waits without bound).
  std::optional<int> WaitForExit(int timeout_ms);
  int TermSignal() const { return term_signal_; }
  void SendSignal(int signal_number);
  // SIGKILL and reap; nothing when the child has already ended.
  void Kill();
  const std::string& Failure() const { return failure_; }

 private:
  bool Reap(int options);
  bool Fork(const ProcessLaunch& launch, const std::function<void()>& in_child);

  pid_t pid_ = -1;
  bool ended_ = false;
  int exit_status_ = -1;
  int term_signal_ = 0;
  std::string failure_;
};

struct ToolResult {
  int exit_status = -1;  // -1: did not start, was killed (see `term_signal`), or did not end in time
  int term_signal = 0;
  std::string output;  // standard output
  std::string errors;  // standard error
};

struct ToolCall {
  std::vector<std::string> argv;         // argv[0] is looked up in the PATH of `environment`
  std::vector<std::string> environment;  // "NAME=value": the whole environment of the tool
  std::string folder;                    // working directory; empty: the current one
  std::string input;                     // standard input, then its end
  int timeout_ms = 20000;
  std::function<void()> before_exec;  // as in ProcessLaunch
};

// Runs a short-lived tool to its end, at most `timeout_ms`, and collects what it printed.
ToolResult RunTool(const ToolCall& call);
ToolResult RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                   int timeout_ms);

// The environment a test child starts from: PATH and HOME of the test, and LANG=C.UTF-8.
std::vector<std::string> BaseEnvironment();

using Variables = std::vector<std::pair<std::string, std::string>>;
// `base` with `changes` applied in order, as "NAME=value": a later value wins, a new name is added.
std::vector<std::string> EnvironmentOf(const Variables& base, const Variables& changes);

}  // namespace xtest

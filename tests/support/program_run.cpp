// The end-to-end harness: folder set-up, the child process with its pipes and limits, and the
// helpers that read data files and traces. It knows the program only from the outside.
#include "tests/support/program_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>

#include "shared_constants.h"
#include "tests/support/background_process.h"
#include "tests/support/files.h"
#include "tests/support/launcher.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

// RunPeoplex fills a scratch folder, starts the program there, and then lets a single polling loop
// feed the keys, drain output, errors and trace, send the planned signal and keep the deadline.
// Once the loop ends, the files the program left are read into the RunResult. The result shares
// ownership of the folder through its keeper, so the folder lasts as long as some copy of the
// result does. The functions at the end build expected printouts and recognise runtime error
// reports in the output.
class RunFolder {
 public:
  explicit RunFolder(std::string path) : path_(std::move(path)) {}
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  ~RunFolder() {
    // This asks about the current test, so a result must be released while its test is still
    // running for a failure to keep the folder.
    if (::testing::Test::HasFailure()) {
      std::fprintf(stderr, "program run folder kept: %s\n", path_.c_str());
      return;
    }
    // The error_code form reports trouble without throwing, which a destructor must not do.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }

 private:
  std::string path_;
};

namespace {

constexpr int kTraceFd = 3;
constexpr std::chrono::milliseconds kSignalRepeat{500};

// The chmod sets the mode exactly; the mode of a newly created file would be narrowed by the
// umask.
void WriteFileWithMode(const std::string& path, std::string_view bytes, mode_t mode) {
  if (!WriteFileBytes(path, bytes)) ADD_FAILURE() << "cannot write " << path;
  chmod(path.c_str(), mode);
}

// The launcher's words when the run goes through it: a run of a program of its own does not.
std::vector<std::string> LauncherOf(const RunOptions& options) {
  return options.program_path.empty() ? LauncherCommand() : std::vector<std::string>{};
}

// A launcher may not hand descriptor 3 on (wine does not): its program writes the trace into a file
// of the folder instead, which is read once the program has ended.
std::string LauncherTracePath(const std::string& folder) { return folder + "/trace-of-launched.txt"; }

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names) {
    if (n == name) return true;
  }
  return false;
}

// The order sets the priority: the harness's values, then the launcher's, then the test's
// extra_env, which can therefore replace even PEOPLEX_VIDEO or PEOPLEX_TRACE.
std::vector<std::string> ChildEnvironment(const RunOptions& options, const std::string& folder,
                                          const std::string& printer_path) {
  xtest::Variables own = {
      {"PATH", "/usr/bin:/bin"},
      {"HOME", folder},
      {"LANG", "C"},
      {"PEOPLEX_VIDEO", "headless"},
      {"PEOPLEX_TRACE",
       LauncherOf(options).empty() ? "/dev/fd/" + std::to_string(kTraceFd) : LauncherTracePath(folder)},
      {"PEOPLEX_LPT1", printer_path},
  };
  if (options.screenshots) own.emplace_back("PEOPLEX_SCREENSHOTS", folder + "/shots");
  // A launcher's own settings (wine's prefix and server) pass through to it.
  for (const auto& variable : LauncherVariables()) own.push_back(variable);
  return xtest::EnvironmentOf(own, options.extra_env);
}

// Does at most one read per call. End of file or a real error closes the descriptor and sets the
// caller's variable to -1, which is how the main loop learns that the stream is over; EINTR and
// EAGAIN leave it open for the next pass.
void Drain(int& fd, std::string& into) {
  if (fd < 0) return;
  char buffer[65536];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<size_t>(n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    close(fd);
    fd = -1;
  }
}

// A last line without its '\n' is not counted, as the rest of it may still be in the pipe:
// "key\nke" holds one complete line containing "ke", not two.
int CountCompleteLinesContaining(const std::string& text, const std::string& needle) {
  int count = 0;
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    if (std::string_view(text).substr(start, end - start).find(needle) != std::string_view::npos) ++count;
    start = end + 1;
  }
  return count;
}
}  // namespace

RunResult RunPeoplex(const RunOptions& options) {
  RunResult result;
  const std::string folder = MakeScratchFolder("run");
  if (folder.empty()) {
    ADD_FAILURE() << "cannot make a folder under /tmp: " << std::strerror(errno);
    return result;
  }
  result.folder = folder;
  // Set before the steps that can fail, so an early return also hands the folder to its keeper.
  result.keeper = std::make_shared<RunFolder>(folder);
  if (options.run_as_nobody) chmod(folder.c_str(), 0755);

  for (const char* name : kRunTimeFileNames) {
    if (Contains(options.missing_files, name)) continue;
    std::error_code error;
    fs::copy_file(std::string(PEOPLEX_DIST_DIR) + "/" + name, folder + "/" + name, error);
    if (error)
      ADD_FAILURE() << "cannot copy " << name << " from " << PEOPLEX_DIST_DIR << ": " << error.message();
  }
  // Runs after the copying, so a replacement overwrites the dist file, and a name that is also in
  // missing_files still ends up in the folder.
  for (const auto& [name, bytes] : options.replaced_files)
    WriteFileWithMode(folder + "/" + name, bytes, 0644);
  // An empty string here makes an empty data file; an unset option makes none.
  if (options.data_file) WriteFileWithMode(folder + "/peoplex.dat", *options.data_file, 0644);
  const std::string printer_path =
      options.printer_path.empty() ? folder + "/printer.txt" : options.printer_path;
  // The folder's 0755 mode keeps other users from creating files in it, so the printer file must
  // exist beforehand and be writable by them.
  if (options.run_as_nobody && options.printer_path.empty()) WriteFileWithMode(printer_path, "", 0666);
  if (options.screenshots) {
    result.screenshots_dir = folder + "/shots";
    mkdir(result.screenshots_dir.c_str(), options.run_as_nobody ? 0777 : 0755);
    // mkdir's mode passes through the umask: with 022, 0777 would come out as 0755 and the
    // unprivileged child could not save its screenshots.
    chmod(result.screenshots_dir.c_str(), options.run_as_nobody ? 0777 : 0755);
  }
  // Comes last, so the test's hook sees the finished folder and can change what was put there.
  if (options.prepare) options.prepare(folder);

  xtest::ProcessLaunch launch;
  launch.argv = {"peoplex"};
  launch.program =
      options.program_path.empty() ? std::string(PEOPLEX_DIST_DIR) + "/peoplex" : options.program_path;
  // The same runs of another build of the program through a launcher (PEOPLEX_TEST_PROGRAM).
  if (const std::vector<std::string> words = LauncherOf(options); !words.empty()) {
    launch.argv = words;
    launch.program.clear();
  }
  launch.environment = ChildEnvironment(options, folder, printer_path);
  launch.folder = folder;
  launch.file_size_limit_bytes = options.file_size_limit_bytes;
  launch.run_as_nobody = options.run_as_nobody;

  int in_pipe[2], out_pipe[2], err_pipe[2], trace_pipe[2];
  // Close-on-exec keeps the parent's ends out of the program. If it inherited the write end of its
  // own input, it would not see that input end.
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0 ||
      pipe2(trace_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return result;
  }
  // The program reopens the trace pipe by its /dev/fd name, which checks the pipe's permission bits.
  fchmod(trace_pipe[1], 0666);
  // Writing keys to a program that has gone then fails with EPIPE, which the loop handles, instead
  // of ending the test process. The setting stays in force after the run.
  signal(SIGPIPE, SIG_IGN);

  launch.stdin_fd = in_pipe[0];
  launch.stdout_fd = out_pipe[1];
  launch.stderr_fd = err_pipe[1];
  launch.descriptor_3 = trace_pipe[1];
  xtest::BackgroundProcess program;
  const bool started = program.Start(launch);
  const pid_t pid = program.Pid();
  // The parent must drop its copies of the child's ends, or the reads in Drain would not reach end
  // of file after the program exits.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  close(trace_pipe[1]);
  if (!started) {
    ADD_FAILURE() << "cannot start the program: " << program.Failure();
    for (int fd : {in_pipe[1], out_pipe[0], err_pipe[0], trace_pipe[0]}) close(fd);
    return result;
  }
  int in_fd = in_pipe[1];
  int out_fd = out_pipe[0];
  int err_fd = err_pipe[0];
  int trace_fd = trace_pipe[0];
  // Nothing in the loop below may block: it alone keeps the deadline.
  for (int fd : {in_fd, out_fd, err_fd, trace_fd}) fcntl(fd, F_SETFL, O_NONBLOCK);

  std::string trace_text;
  size_t keys_written = 0;
  bool signal_sent = false;
  std::chrono::steady_clock::time_point last_signal;
  bool exited = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_s);
  // Exit alone does not end the loop, since bytes written just before it may still be waiting in
  // the pipes.
  while (!exited || out_fd >= 0 || err_fd >= 0 || trace_fd >= 0) {
    // With a signal planned, the input stays open after the last key, so that the program is still
    // waiting for keys when the signal comes and does not stop at the end of its input.
    if (in_fd >= 0 && keys_written == options.keys.size() && !options.signal) {
      close(in_fd);
      in_fd = -1;
    }
    pollfd watched[4];
    int count = 0;
    for (int fd : {out_fd, err_fd, trace_fd}) {
      if (fd >= 0) watched[count++] = {fd, POLLIN, 0};
    }
    if (in_fd >= 0 && keys_written < options.keys.size()) watched[count++] = {in_fd, POLLOUT, 0};
    // The program's exit wakes no descriptor in this set by itself, so the short timeout of 10 ms
    // bounds how late Running() notices it.
    poll(watched, static_cast<nfds_t>(count), exited ? 100 : 10);
    Drain(out_fd, result.out);
    Drain(err_fd, result.err);
    Drain(trace_fd, trace_text);
    if (in_fd >= 0 && keys_written < options.keys.size()) {
      // The write is tried whatever poll reported. A full pipe gives EAGAIN and the next pass
      // tries again; a partial write moves the offset, so if 4096 of 5000 bytes go through, the
      // next write starts at byte 4096.
      const ssize_t n = write(in_fd, options.keys.data() + keys_written, options.keys.size() - keys_written);
      if (n > 0) {
        keys_written += static_cast<size_t>(n);
      } else if (n < 0 && errno == EPIPE) {
        // Nobody is left to read the keys, so they count as written and the pipe is no longer
        // watched.
        keys_written = options.keys.size();
      }
    }
    if (!exited && !program.Running()) exited = true;
    // Counts over the whole trace so far, so the signal goes out on the first pass where the
    // wanted number of complete lines has arrived, even if several came in one read.
    if (!exited && options.signal && !signal_sent &&
        CountCompleteLinesContaining(trace_text, options.signal->trace_contains) >=
            options.signal->occurrences) {
      if (options.signal->before_signal) options.signal->before_signal(pid);
      kill(pid, options.signal->signal_number);
      signal_sent = true;
      result.signals_sent = 1;
      last_signal = std::chrono::steady_clock::now();
      // Closing the input after the signal wakes a program blocked on reading keys, which is why
      // such a run needs no repeated signals.
      if (options.signal->end_input && in_fd >= 0) {
        close(in_fd);
        in_fd = -1;
      }
    }
    // A signal that lands between the program's last look at its signals and its blocking read
    // of the keys is only seen at the next one, so it is sent again while the program runs.
    if (!exited && signal_sent && !options.signal->end_input &&
        std::chrono::steady_clock::now() - last_signal > kSignalRepeat) {
      kill(pid, options.signal->signal_number);
      ++result.signals_sent;
      last_signal = std::chrono::steady_clock::now();
    }
    // Also covers a program that has exited while another process still holds one of its pipes
    // open: the loop then stops without a kill and without counting as timed out.
    if (std::chrono::steady_clock::now() > deadline) {
      if (!exited) {
        program.Kill();
        exited = true;
        result.timed_out = true;
        ADD_FAILURE() << "the program did not end within " << options.timeout_s << " s and was killed";
      }
      break;
    }
  }
  for (int fd : {in_fd, out_fd, err_fd, trace_fd}) {
    if (fd >= 0) close(fd);
  }
  // A timeout has already been reported as a failure, so a missing signal is not reported on top
  // of it.
  if (options.signal && !signal_sent && !result.timed_out && !options.signal->may_miss) {
    ADD_FAILURE() << "the trace never held " << options.signal->occurrences << " lines containing \""
                  << options.signal->trace_contains << "\", so no signal was sent";
  }

  // Must wait until the loop is over, when the launched program has finished writing its trace
  // file.
  if (!LauncherOf(options).empty()) trace_text = ReadFileBytes(LauncherTracePath(folder));
  result.exit_status = program.WaitForExit(0).value_or(-1);
  result.term_signal = program.TermSignal();
  // Copies of the three streams go into the folder, so that a folder kept after a failure shows
  // what the program wrote.
  WriteFileWithMode(folder + "/trace.txt", trace_text, 0644);
  WriteFileWithMode(folder + "/stdout.txt", result.out, 0644);
  WriteFileWithMode(folder + "/stderr.txt", result.err, 0644);
  result.trace = SplitLines(trace_text);
  const std::string data_path = folder + "/peoplex.dat";
  std::error_code error;
  // symlink_status does not follow links, so a dangling link counts as an existing data file,
  // while its content is read just for a regular file.
  result.data_file_exists = fs::exists(fs::symlink_status(data_path, error));
  if (fs::is_regular_file(data_path, error)) result.data_file = ReadFileBytes(data_path);
  // The check keeps a printer path that names a device or a pipe from being read, which might
  // block or not end.
  if (fs::is_regular_file(printer_path, error)) result.printer = ReadFileBytes(printer_path);
  return result;
}

// ---- Printouts ----

std::string Printout(const std::vector<TestContact>& contacts) {
  // The separator opens the printout and closes each contact, so n contacts give n + 1 separators;
  // none at all gives 2 + 51 + 2 = 55 bytes.
  const std::string separator_line = std::string(51, '-') + "\r\n";
  std::string bytes = "\r\n" + separator_line;
  for (const TestContact& contact : contacts) {
    bytes += "Name       : " + contact.name + "\r\n" + "City       : " + contact.city + "\r\n" +
             "Address    : " + contact.address + "\r\n" + "Tel. number: " + contact.tel + "\r\n" +
             separator_line;
  }
  return bytes;
}

bool ReportsRuntimeError(const std::string& out, int code) {
  char pattern[64];
  // The code is padded to three digits, so 5 is looked for as "Runtime error 005 at", followed by
  // two groups of four hex digits.
  std::snprintf(pattern, sizeof pattern, "Runtime error %03d at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n", code);
  return std::regex_search(out, std::regex(pattern));
}

int ReportedRuntimeErrorCode(const std::string& out) {
  // The "$" asks for the report at the end of the output, and static builds the expression once
  // for all calls.
  static const std::regex report(kRuntimeErrorReport + "$");
  std::smatch match;
  return std::regex_search(out, match, report) ? std::stoi(match[1]) : -1;
}

// ---- Runs with contacts ----

RunResult RunWith(const std::vector<TestContact>& contacts, const std::string& keys) {
  RunOptions options;
  // Set even for an empty list, so the program then starts with a data file present.
  options.data_file = DataFileOf(contacts);
  options.keys = keys;
  return RunPeoplex(options);
}

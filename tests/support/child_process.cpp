// Wires a child's standard streams to pipes (or a pseudo-terminal), feeds the input and collects
// everything the child writes until it ends.
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <stdexcept>

namespace {

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// Reads both streams until each has ended; a pseudo-terminal ends with EIO once the child is gone.
void Collect(int out_fd, int err_fd, ChildRun& run) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open_streams = 2;
  while (open_streams > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open_streams;
      }
    }
  }
}

}  // namespace

ChildRun RunInChild(const std::function<void()>& body, std::string_view input, ChildInputEnd input_end,
                    ChildOutput output) {
  ChildRun run;
  int input_pipe[2];
  int out_pipe[2];
  int err_pipe[2];
  if (pipe(input_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return run;
  // The terminal's far side is opened before the fork, so it is never without an open end while
  // the child starts; the parent drops its copy at once.
  int terminal_fd = -1;
  int follower_fd = -1;
  if (output == ChildOutput::Terminal) {
    terminal_fd = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal_fd < 0 || grantpt(terminal_fd) != 0 || unlockpt(terminal_fd) != 0) return run;
    follower_fd = open(ptsname(terminal_fd), O_RDWR | O_NOCTTY);
    if (follower_fd < 0) return run;
    termios mode;
    tcgetattr(follower_fd, &mode);
    cfmakeraw(&mode);
    tcsetattr(follower_fd, TCSANOW, &mode);
  }
  xtest::ProcessLaunch wiring;
  wiring.stdin_fd = input_pipe[0];
  wiring.stdout_fd = output == ChildOutput::Terminal ? follower_fd : out_pipe[1];
  wiring.stderr_fd = err_pipe[1];
  xtest::BackgroundProcess child;
  // The child keeps no end that the parent reads or writes, so each stream ends with the child.
  const bool started = child.StartBody(
      [&] {
        for (const int fd : {input_pipe[1], out_pipe[0], err_pipe[0], terminal_fd}) {
          if (fd >= 0) close(fd);
        }
        body();
      },
      wiring);
  if (follower_fd >= 0) close(follower_fd);
  close(input_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (started) {
    WriteAll(input_pipe[1], input);
    if (input_end == ChildInputEnd::Closed) close(input_pipe[1]);
    Collect(output == ChildOutput::Terminal ? terminal_fd : out_pipe[0], err_pipe[0], run);
    if (const std::optional<int> status = child.WaitForExit(-1)) run.exit_status = *status;
    run.term_signal = child.TermSignal();
  } else {
    run.err = child.Failure();
  }
  if (input_end == ChildInputEnd::HeldOpen || !started) close(input_pipe[1]);
  if (output == ChildOutput::Terminal) close(terminal_fd);
  close(out_pipe[0]);
  close(err_pipe[0]);
  return run;
}

ForkedResult RunForked(const std::function<std::string()>& body) {
  ForkedResult result;
  int report_pipe[2];
  if (pipe(report_pipe) != 0) throw std::runtime_error("pipe failed");
  xtest::ProcessLaunch wiring;
  wiring.stdin_fd = STDIN_FILENO;
  wiring.stdout_fd = STDOUT_FILENO;
  wiring.stderr_fd = STDERR_FILENO;
  xtest::BackgroundProcess child;
  const bool started = child.StartBody(
      [&] {
        close(report_pipe[0]);
        const std::string report = body();
        if (write(report_pipe[1], report.data(), report.size()) < 0) _exit(254);
        std::fflush(nullptr);
        _exit(0);
      },
      wiring);
  close(report_pipe[1]);
  if (!started) {
    close(report_pipe[0]);
    throw std::runtime_error(child.Failure());
  }
  char buffer[512];
  ssize_t got;
  while ((got = read(report_pipe[0], buffer, sizeof buffer)) > 0)
    result.report.append(buffer, static_cast<size_t>(got));
  close(report_pipe[0]);
  if (const std::optional<int> status = child.WaitForExit(-1)) result.exit_status = *status;
  return result;
}

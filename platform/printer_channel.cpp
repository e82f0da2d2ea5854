// The printer channel "LPT1" bound to a host path: /dev/lp0, or whatever PEOPLEX_LPT1 names.
// Each write goes straight to the file descriptor and either gets through or sets IoStatus; nothing
// is buffered, retried or reported to the user here, and no write waits longer than ten seconds.
#include "platform/printer_channel.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <linux/major.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/io_status.h"
#include "platform/trace.h"

namespace {

constexpr const char* kDefaultPrinterPath = "/dev/lp0";
constexpr int kWriteTimeoutMs = 10000;
// A device without a real readiness test (the parallel-port driver) says "ready" to poll and then
// refuses with EAGAIN; this pause keeps that from turning into a busy loop.
constexpr int kBusyPauseMs = 10;
// The longest text a single line end carries: any BoundedText (at most 255 bytes) and CR LF.
constexpr int kLineCapacityBytes = 255 + 2;

struct PrinterState {
  int fd = -1;
};

PrinterState& State() {
  static PrinterState state;
  return state;
}

const char* BoundPath() {
  const char* path = std::getenv("PEOPLEX_LPT1");
  return (path != nullptr && *path != '\0') ? path : kDefaultPrinterPath;
}

long long NowMs() {
  timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void PauseMs(int duration_ms) {
  timespec pause = {duration_ms / 1000, static_cast<long>(duration_ms % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
}

bool IsPrinterDevice(const char* path, int fd) {
  struct stat info = {};
  if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) return false;
  return major(info.st_rdev) == LP_MAJOR || std::strncmp(path, "/dev/usb/lp", 11) == 0;
}

// The device passes every byte unchanged: a terminal line gets no echo, no CR/LF translation and
// no flow-control characters. Other kinds of file need nothing. Results are not checked.
void SetRawMode(const char* path, int fd) {
  if (isatty(fd) != 0) {
    termios settings = {};
    if (tcgetattr(fd, &settings) == 0) {
      cfmakeraw(&settings);
      tcsetattr(fd, TCSANOW, &settings);
    }
  }
  // Without this the parallel-port driver retries a printer that is off line or out of paper for
  // ever; with it the write comes back with EIO or ENOSPC at once.
  if (IsPrinterDevice(path, fd)) ioctl(fd, LPABORT, 1);
}

// Hands every byte to the device or fails with an errno value (0 on success). A device that takes
// nothing for ten seconds in total fails as ETIMEDOUT.
int WriteAll(int fd, const char* bytes, int count) {
  const long long deadline_ms = NowMs() + kWriteTimeoutMs;
  int written = 0;
  while (written < count) {
    const ssize_t n = write(fd, bytes + written, static_cast<size_t>(count - written));
    if (n > 0) {
      written += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    const long long left_ms = deadline_ms - NowMs();
    if (left_ms <= 0) return ETIMEDOUT;
    pollfd waiting = {fd, POLLOUT, 0};
    const int ready = poll(&waiting, 1, static_cast<int>(left_ms));
    if (ready < 0 && errno != EINTR) return errno;
    // Ready at once after a refusal: the device cannot really tell, so give it a moment.
    if (ready > 0) PauseMs(kBusyPauseMs);
  }
  return 0;
}

void Send(const char* bytes, int count) {
  if (PendingIoStatus() != 0) {
    Trace("printer skipped %d bytes", count);
    return;
  }
  const int fd = State().fd;
  if (fd < 0) {
    Trace("printer not open");
    SetIoStatus(kIoChannelNotOpen, IoSource::Printer);
    return;
  }
  const int error_number = WriteAll(fd, bytes, count);
  if (error_number == 0) {
    TraceWithText({bytes, static_cast<size_t>(count)}, "printer write");
    return;
  }
  const int code = IoCodeFromErrno(error_number, IoOperation::DeviceWrite);
  Trace("printer refused %d", code);
  SetIoStatus(code, IoSource::Printer);
}

}  // namespace

void OpenPrinterChannel() {
  // The program opens the channel once; opening it again (the tests do) rebinds it.
  if (State().fd >= 0) close(State().fd);
  State().fd = -1;
  const char* path = BoundPath();
  char name[300];
  std::snprintf(name, sizeof name, "the printer LPT1, bound to %s", path);
  NameIoSource(IoSource::Printer, name);
  // Non-blocking from the start: a FIFO without a reader or a line waiting for its carrier must not
  // hold up start-up, and a write must be able to give up after its time is over.
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) {
    const int code = IoCodeFromErrno(errno, IoOperation::Create);
    TraceWithText(path, "printer open failed %d", code);
    SetIoStatus(code);
    return;
  }
  State().fd = fd;
  SetRawMode(path, fd);
  TraceWithText(path, "printer open");
}

void PrinterWriteText(std::string_view text) { Send(text.data(), static_cast<int>(text.size())); }

void PrinterEndLine(std::string_view text) {
  assert(text.size() + 2 <= kLineCapacityBytes && "a printed line carries at most one BoundedText");
  std::array<char, kLineCapacityBytes> line{};
  std::memcpy(line.data(), text.data(), text.size());
  line[text.size()] = '\r';
  line[text.size() + 1] = '\n';
  Send(line.data(), static_cast<int>(text.size()) + 2);
}

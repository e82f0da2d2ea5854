// The printer channel "LPT1" bound to a host path (/dev/lp0, or whatever PEOPLEX_LPT1 names) or to a
// print queue. On a path each write goes straight to the file descriptor and either gets through or
// sets IoStatus; nothing is buffered or retried, and no write waits longer than ten seconds. On a
// queue each printout is one job, fed write by write. The screens say only "not ready"; stderr gets
// a line saying what was tried and why for every refusal, and where each finished printout went.
#include "platform/printer/printer_channel.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <linux/major.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/files/system_calls.h"
#include "platform/input/keyboard.h"
#include "platform/input/signals.h"
#include "platform/printer/print_queue_binding.h"
#include "platform/printer/print_service.h"
#include "platform/program/io_status.h"
#include "platform/program/program.h"
#include "platform/program/trace.h"
#include "platform/text/code_page_437.h"
#include "platform/text/text_split.h"

namespace {

constexpr int kWriteTimeoutMs = 10000;
// A device without a real readiness test (the parallel-port driver) says "ready" to poll and then
// refuses with EAGAIN; this pause keeps that from turning into a busy loop.
constexpr int kBusyPauseMs = 10;
// The longest text a single line end carries: any BoundedText (at most 255 bytes) and CR LF.
constexpr int kLineCapacityBytes = 255 + 2;

constexpr std::string_view kJobNamePrefix = "Peoplex v2.0 - ";
// Every byte of code page 437 is at most three bytes of UTF-8.
constexpr int kUtf8PerCp437Bytes = 3;
constexpr int kJobNameBytes = 16 + kUtf8PerCp437Bytes * 255 + 1;
constexpr int kSettingBytes = 512;

enum class Binding { Path, Queue };

struct PrinterState {
  Binding binding = Binding::Path;
  int fd = -1;
  // A queue: its name and instance (empty name: the default queue), and the job of the printout.
  char queue_name[kQueueNameBytes] = {};
  char queue_instance[kQueueNameBytes] = {};
  char job_name[kJobNameBytes] = "Peoplex v2.0";
  bool job_open = false;
  bool job_raw = false;
  int job_id = 0;
  char job_queue[kQueueNameBytes] = {};
  // What LPT1 is bound to, as PEOPLEX_LPT1 says it ("cups:" when it defaulted to the queue), and
  // for a path why its open at start-up failed.
  char setting[kSettingBytes] = {};
  int open_error = 0;
  // The printout in progress: its readiness test not yet made, and what it has sent to a path.
  bool awaiting_readiness = true;
  long long printout_bytes = 0;
  bool printout_refused = false;
};

PrinterState& State() {
  static PrinterState state;
  return state;
}

bool IsCharacterDevice(const char* path) {
  struct stat info = {};
  return SysStat(path, &info, true) == 0 && S_ISCHR(info.st_mode);
}

// Cut to fit, and always ended; an empty view may have no storage at all.
void CopyText(char* out, size_t capacity, std::string_view text) {
  const size_t length = std::min(text.size(), capacity - 1);
  if (length > 0) std::memcpy(out, text.data(), length);
  out[length] = '\0';
}

// "cups:NAME/INSTANCE" without its prefix; both parts may be empty. `setting` is what the trace shows.
void BindQueue(std::string_view queue, std::string_view setting) {
  PrinterState& state = State();
  state.binding = Binding::Queue;
  const auto [queue_name, instance] = SplitAtFirst(queue, '/');
  CopyText(state.queue_name, sizeof state.queue_name, queue_name);
  CopyText(state.queue_instance, sizeof state.queue_instance, instance);
  CopyText(state.setting, sizeof state.setting, setting);
  char name[300];
  if (state.queue_name[0] == '\0') {
    CopyText(name, sizeof name, "the printer LPT1, bound to the default print queue");
  } else {
    std::snprintf(name, sizeof name, "the printer LPT1, bound to the print queue %.127s", state.queue_name);
  }
  NameIoSource(IoSource::Printer, name);
  TraceWithText(setting, "printer open");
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
  if (SysFstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) return false;
  return major(info.st_rdev) == LP_MAJOR || std::strncmp(path, "/dev/usb/lp", 11) == 0;
}

// The device passes every byte unchanged: a terminal line gets no echo, no CR/LF translation and
// no flow-control characters. Other kinds of file need nothing. Results are not checked.
void SetRawMode(const char* path, int fd) {
  SysSetTerminalRaw(fd);  // fails on anything but a terminal, which needs nothing
  // Without this the parallel-port driver retries a printer that is off line or out of paper for
  // ever; with it the write comes back with EIO or ENOSPC at once.
  if (IsPrinterDevice(path, fd)) SysDeviceControl(fd, LPABORT, 1);
}

// Hands every byte to the device or fails with an errno value (0 on success). A device that takes
// nothing for ten seconds in total fails as ETIMEDOUT.
int WriteAll(int fd, const char* bytes, int count) {
  const long long deadline_ms = NowMs() + kWriteTimeoutMs;
  int written = 0;
  while (written < count) {
    const ssize_t n = SysDeviceWrite(fd, bytes + written, static_cast<size_t>(count - written));
    if (n > 0) {
      written += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    const long long left_ms = deadline_ms - NowMs();
    if (left_ms <= 0) return ETIMEDOUT;
    // A quit request ends the wait at once, through the key queue and the program's quit handler.
    pollfd waiting[2] = {{fd, POLLOUT, 0}, {SignalWakeFd(), POLLIN, 0}};
    const int ready = SysDeviceWait(waiting, waiting[1].fd >= 0 ? 2 : 1, static_cast<int>(left_ms));
    if (ready < 0 && errno != EINTR) return errno;
    if (ready < 0 || (waiting[1].revents & POLLIN) != 0) {
      TakeArrivedInput();
      if (QuitPending()) RunQuitHandler();
      continue;
    }
    // Ready at once after a refusal: the device cannot really tell, so give it a moment.
    if (ready > 0) PauseMs(kBusyPauseMs);
  }
  return 0;
}

const char* DeviceTrouble(int code) {
  switch (code) {
    case kIoNotReady:
      return "not ready";
    case kIoOutOfPaper:
      return "out of paper";
    case kIoWriteFault:
      return "write fault";
    default:
      return "refused the bytes";
  }
}

// The stderr line of a refusal: the readiness test's is "not ready", any later one stops the
// printout. `why` says what was found.
void TellRefusal(const char* why) {
  PrinterState& state = State();
  state.printout_refused = true;
  if (state.awaiting_readiness) {
    TellUser("printer not ready: %s", why);
  } else {
    TellUser("printer stopped in the middle of a printout: %s", why);
  }
}

void Refuse(int code) {
  Trace("printer refused %d", code);
  SetIoStatus(code, IoSource::Printer);
}

void RefuseDeviceWrite(int code, int error_number) {
  char why[kSettingBytes + 160];
  std::snprintf(why, sizeof why, "%s: %s (%s)", State().setting, DeviceTrouble(code),
                std::strerror(error_number));
  TellRefusal(why);
  Refuse(code);
}

// The readiness test on a queue: looked up afresh, and a job started when it is ready.
bool StartJob() {
  PrinterState& state = State();
  PrintQueueFacts facts;
  QueueRefusal refusal;
  const int code = StartQueueJob(state.queue_name[0] != '\0' ? state.queue_name : nullptr,
                                 state.queue_instance[0] != '\0' ? state.queue_instance : nullptr,
                                 state.job_name, facts, state.job_id, refusal);
  TraceWithText(facts.name, "printer queue");
  if (code != 0) {
    char why[sizeof refusal.why + sizeof refusal.hint + kSettingBytes + 8];
    std::snprintf(why, sizeof why, "%s (%s)%s%s", refusal.why, state.setting,
                  refusal.hint[0] != '\0' ? "; " : "", refusal.hint);
    TellRefusal(why);
    Refuse(code);
    return false;
  }
  CopyText(state.job_queue, sizeof state.job_queue, facts.name);
  state.job_open = true;
  state.job_raw = facts.raw != 0;
  return true;
}

void SendToQueue(const char* bytes, int count) {
  PrinterState& state = State();
  if (!state.job_open && !StartJob()) return;
  // A raw queue gets the page's bytes unchanged; a text queue gets them as UTF-8, in pieces that
  // fit the buffer, each handed over before the next.
  constexpr int kPieceBytes = 256;
  char utf8[kUtf8PerCp437Bytes * kPieceBytes];
  for (int at = 0; at < count; at += kPieceBytes) {
    const int piece = std::min(count - at, kPieceBytes);
    const char* out = bytes + at;
    int out_count = piece;
    if (!state.job_raw) {
      out_count = Utf8FromCp437(reinterpret_cast<const uint8_t*>(out), piece, utf8, sizeof utf8);
      out = utf8;
    }
    const int code = WriteQueueJob(out, out_count);
    if (code != 0) {
      state.job_open = false;
      char why[kQueueNameBytes + kSettingBytes + 80];
      std::snprintf(why, sizeof why, "the print service did not take a line of job %d on queue \"%s\" (%s)",
                    state.job_id, state.job_queue, state.setting);
      TellRefusal(why);
      Refuse(code);
      return;
    }
  }
  TraceWithText({bytes, static_cast<size_t>(count)}, "printer write");
}

void SendToPath(const char* bytes, int count) {
  PrinterState& state = State();
  if (state.fd < 0) {
    Trace("printer not open");
    char why[kSettingBytes + 160];
    std::snprintf(why, sizeof why, "%s could not be opened when Peoplex started (%s)", state.setting,
                  std::strerror(state.open_error));
    TellRefusal(why);
    SetIoStatus(kIoChannelNotOpen, IoSource::Printer);
    return;
  }
  const int error_number = WriteAll(state.fd, bytes, count);
  if (error_number == 0) {
    TraceWithText({bytes, static_cast<size_t>(count)}, "printer write");
    state.printout_bytes += count;
    return;
  }
  RefuseDeviceWrite(IoCodeFromErrno(error_number, IoOperation::DeviceWrite), error_number);
}

void Send(const char* bytes, int count) {
  if (PendingIoStatus() != 0) {
    Trace("printer skipped %d bytes", count);
    if (State().awaiting_readiness) {
      TellUser("printer not ready: an earlier refusal is still pending (%s); the next printout tries again",
               State().setting);
      State().awaiting_readiness = false;
    }
    return;
  }
  if (State().binding == Binding::Queue) {
    SendToQueue(bytes, count);
  } else {
    SendToPath(bytes, count);
  }
  State().awaiting_readiness = false;
}

}  // namespace

void OpenPrinterChannel() {
  // The program opens the channel once; opening it again (the tests do) rebinds it.
  FinishPrinterJob();
  PrinterState& state = State();
  if (state.fd >= 0) SysClose(state.fd);
  state.fd = -1;
  state.binding = Binding::Path;
  const char* value = std::getenv("PEOPLEX_LPT1");
  const bool given = value != nullptr && *value != '\0';
  // Without a setting the parallel port is used only when it is really there: a plain file at its
  // name is not a printer, and nothing is ever created under /dev.
  const std::string_view queue_prefix = kPrintService.queue_prefix;
  const char* default_device = kPrintService.default_device;
  if (!given && (default_device[0] == '\0' || !IsCharacterDevice(default_device))) {
    BindQueue({}, queue_prefix);
    return;
  }
  if (given && std::string_view(value).starts_with(queue_prefix)) {
    std::string_view queue(value);
    queue.remove_prefix(queue_prefix.size());
    BindQueue(queue, value);
    return;
  }
  const char* path = given ? value : default_device;
  // The lines on stderr name the file in full, wherever the user reads them.
  if (path[0] == '/') {
    CopyText(state.setting, sizeof state.setting, path);
  } else {
    PathInCurrentFolder(path, state.setting, sizeof state.setting);
  }
  state.open_error = 0;
  char name[300];
  std::snprintf(name, sizeof name, "the printer LPT1, bound to %s", path);
  NameIoSource(IoSource::Printer, name);
  const int create = given ? O_CREAT | O_TRUNC : 0;
  // Non-blocking from the start: a FIFO without a reader or a line waiting for its carrier must not
  // hold up start-up, and a write must be able to give up after its time is over.
  const int fd = SysOpen(path, O_WRONLY | create | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) {
    state.open_error = errno;
    const int code = IoCodeFromErrno(state.open_error, IoOperation::Create);
    TraceWithText(path, "printer open failed %d", code);
    SetIoStatus(code);
    return;
  }
  state.fd = fd;
  SetRawMode(path, fd);
  TraceWithText(path, "printer open");
}

void PrinterWriteText(std::string_view text) { Send(text.data(), static_cast<int>(text.size())); }

void PrinterEndLine(std::string_view text) {
  assert(text.size() + 2 <= kLineCapacityBytes && "a printed line carries at most one BoundedText");
  std::array<char, kLineCapacityBytes> line{};
  // An empty view may have no storage at all: copying from its null pointer is undefined.
  std::copy(text.begin(), text.end(), line.begin());
  line[text.size()] = '\r';
  line[text.size() + 1] = '\n';
  Send(line.data(), static_cast<int>(text.size()) + 2);
}

void NamePrinterJob(std::string_view printout) {
  FinishPrinterJob();
  PrinterState& state = State();
  CopyText(state.job_name, sizeof state.job_name, kJobNamePrefix);
  const int prefix_bytes = static_cast<int>(kJobNamePrefix.size());
  const int name_bytes =
      Utf8FromCp437(reinterpret_cast<const uint8_t*>(printout.data()), static_cast<int>(printout.size()),
                    state.job_name + prefix_bytes, kJobNameBytes - prefix_bytes - 1);
  state.job_name[prefix_bytes + name_bytes] = '\0';
}

void FinishPrinterJob() {
  PrinterState& state = State();
  state.awaiting_readiness = true;
  if (state.binding == Binding::Path) {
    if (state.printout_bytes > 0 && !state.printout_refused)
      TellUser("printout of %lld bytes written to %s", state.printout_bytes, state.setting);
    state.printout_bytes = 0;
    state.printout_refused = false;
    return;
  }
  if (!state.job_open) return;
  state.job_open = false;
  const int code = FinishQueueJob();
  if (code != 0) {
    char why[kQueueNameBytes + kSettingBytes + 80];
    std::snprintf(why, sizeof why, "the print service did not take job %d on queue \"%s\" whole (%s)",
                  state.job_id, state.job_queue, state.setting);
    state.awaiting_readiness = false;
    TellRefusal(why);
    state.awaiting_readiness = true;
    Refuse(code);
    return;
  }
  TellUser("printout sent to print queue \"%s\" as job %d", state.job_queue, state.job_id);
}

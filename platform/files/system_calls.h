// The operating-system calls under the file services, the safe replacement and the printer
// channel's writes, each in one place, so that a test can make the Nth of them fail with an errno
// of its choosing. With no fault set they are the plain calls and cost one comparison each.
// Nothing else in the program is routed through here (standard input, the trace, the window).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

enum class SystemCall {
  Open,
  MakeTemp,
  Read,
  Write,
  Seek,
  Stat,
  Sync,
  Allocate,
  Truncate,
  Chmod,
  Rename,
  Close,
  DeviceWrite
};

// A call cut short by a signal is repeated at most this often, then it fails with EINTR: a signal
// storm may fail one operation but never hangs the program.
constexpr int kMaxInterruptedRetries = 16;

int SysOpen(const char* path, int flags, mode_t mode);
// mkostemp with O_CLOEXEC: fills in the template's trailing XXXXXX.
int SysMakeTemp(char* path_template);
ssize_t SysRead(int fd, void* bytes, size_t count);
ssize_t SysReadAt(int fd, void* bytes, size_t count, off_t offset);
ssize_t SysWrite(int fd, const void* bytes, size_t count);
off_t SysSeek(int fd, off_t offset);
int SysFstat(int fd, struct stat* info);
int SysFsync(int fd);
// Reserves the disk space of the first `length_bytes` of the file, leaving its length as it is;
// -1 with errno set (ENOSPC, EFBIG for the file-size limit) on failure.
int SysAllocate(int fd, off_t length_bytes);
int SysTruncate(int fd, off_t length_bytes);
int SysFchmod(int fd, mode_t mode);
int SysRename(const char* from, const char* to);
int SysClose(int fd);
// A write to the printer device (counted apart from file writes).
ssize_t SysDeviceWrite(int fd, const void* bytes, size_t count);

// ---- Fault injection, for tests ----

// Once: only the call fails. FromThenOn: the call and every later call of the same kind fail.
// ShortCount: the call (a read or write) moves half of its bytes (at least one), and so does every
// later call of its kind.
enum class FaultMode { Once, FromThenOn, ShortCount };
struct InjectedFault {
  int nth_call = 0;  // counted from 1 over every call above since the fault was set; 0: none
  int error_number = 0;
  FaultMode mode = FaultMode::Once;
};
// Starts counting calls afresh; `fault.nth_call` 0 only counts.
void InjectFault(const InjectedFault& fault);
void ClearFault();
// Calls made since InjectFault, and the kind of the first kMaxLoggedCalls of them.
constexpr int kMaxLoggedCalls = 512;
int SystemCallsMade();
SystemCall LoggedCall(int nth_call);

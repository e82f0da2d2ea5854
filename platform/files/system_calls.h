// The operating-system calls of the file services, the lock, the safe replacement, the printer
// channel and the headless input, each in one place: a call cut short by a signal is repeated here
// (a bounded number of times), so no caller writes a retry loop, and a test can make the Nth call
// fail with an errno of its choosing. With no fault set they are the plain calls and cost one
// comparison each. Not routed through here: the signal handler's wake-up byte, the trace, and the
// window module's own waits.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdint.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/files/fault_injection.h"

// The call's name as a person knows it ("open", "getdents64").
const char* SystemCallName(SystemCall call);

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
// stat and lstat of a name: `follow_links` false looks at a link itself.
int SysStat(const char* path, struct stat* info, bool follow_links);
int SysFstatAt(int folder_fd, const char* name, struct stat* info);  // the entry itself, links not followed
ssize_t SysReadLink(const char* path, char* out, size_t capacity);
int SysFsync(int fd);
// Reserves the disk space of the first `length_bytes` of the file, leaving its length as it is;
// -1 with errno set (ENOSPC, EFBIG for the file-size limit) on failure.
int SysAllocate(int fd, off_t length_bytes);
int SysTruncate(int fd, off_t length_bytes);
int SysFchmod(int fd, mode_t mode);
int SysFchown(int fd, uid_t owner, gid_t group);
// Whether the effective user may write `path` (faccessat with AT_EACCESS).
int SysMayWrite(const char* path);
int SysRename(const char* from, const char* to);
int SysUnlink(const char* path);
int SysMakeFolder(const char* path, mode_t mode);
int SysUnlinkAt(int folder_fd, const char* name);
// getdents64: fills `buffer` with the next folder entries; 0 at the end.
ssize_t SysListFolder(int folder_fd, void* buffer, size_t capacity);
// A close is never repeated: the descriptor is gone even when it reports an error.
int SysClose(int fd);
// fcntl's open-file-description write lock over the whole file, not waiting.
int SysLockWhole(int fd);
// flock's exclusive lock on an open folder (or file), not waiting: -1 with EWOULDBLOCK while
// another holds it.
int SysLockFolder(int fd);
// realpath into `out`, which holds PATH_MAX bytes.
int SysRealPath(const char* path, char* out);
// The file-creation mask, read without changing it. It cannot fail, so no fault reaches it.
mode_t SysFileCreationMask();
// When the file a stat of the gate described was last written, in nanoseconds since 1970 (as
// finely as the system keeps it). Not a call: the platforms keep the time in different fields.
int64_t StatModifiedNs(const struct stat& info);
// Sets or clears O_NONBLOCK.
int SysSetBlocking(int fd, bool blocking);
// A write to the printer device (counted apart from file writes).
ssize_t SysDeviceWrite(int fd, const void* bytes, size_t count);
// A wait for the printer device to take bytes, or for one of the other descriptors.
int SysDeviceWait(pollfd* waits, int count, int timeout_ms);
// The device's line set raw (a terminal) and the printer port's abort mode; results unchecked.
int SysDeviceControl(int fd, unsigned long request, int value);
int SysSetTerminalRaw(int fd);
// The headless input's wait and read of standard input.
int SysInputWait(pollfd* waits, int count, int timeout_ms);
ssize_t SysInputRead(int fd, void* bytes, size_t count);

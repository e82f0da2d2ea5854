// The real POSIX calls behind one gate that may turn a chosen call into a failure, and that repeats
// a call cut short by a signal a bounded number of times. The gate keeps a fixed log of the call
// kinds so that a test can aim at every call of a session in turn.
#include "platform/files/system_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/fault_injection.h"

namespace {

// True when a failed call is to be made again: it was cut short by a signal, and not too often.
bool Interrupted(int tries) { return errno == EINTR && tries < kMaxInterruptedRetries; }

// A name's position must equal the value of its SystemCall enumerator, because SystemCallName
// indexes with it. A new kind needs its name at the same place; a name too few would leave a null
// pointer at the end.
constexpr std::array<const char*, kSystemCallKinds> kNames = {
    "open",           "mkstemp",    "read",       "write",      "lseek",       "fstat",
    "fsync",          "fallocate",  "ftruncate",  "fchmod",     "rename",      "close",
    "device write",   "lstat",      "readlink",   "fchown",     "faccessat",   "unlink",
    "getdents64",     "fstatat",    "unlinkat",   "fcntl lock", "fcntl flags", "device poll",
    "device control", "input poll", "input read", "mkdir",      "flock",       "realpath"};

}  // namespace

const char* SystemCallName(SystemCall call) { return kNames[static_cast<size_t>(call)]; }

// The loop used by nearly every wrapper here: each try enters the gate anew, and Gate::Fail skips
// the real call but passes the same errno test as a real failure. If the retry limit were 3, tries
// 0, 1 and 2 would be repeated after EINTR and the fourth failure returned. Other errors return at
// once with errno left for the caller.
int SysOpen(const char* path, int flags, mode_t mode) {
  for (int tries = 0;; ++tries) {
    const int fd = EnterSystemCall(SystemCall::Open) == Gate::Fail ? -1 : open(path, flags, mode);
    if (fd >= 0 || !Interrupted(tries)) return fd;
  }
}

// A failed mkostemp may leave the template's random part changed, so each try starts afresh.
int SysMakeTemp(char* path_template) {
  const size_t length = std::strlen(path_template);
  constexpr size_t kRandomBytes = 6;
  // A shorter template would put random_part before the start of the buffer.
  if (length < kRandomBytes) {
    errno = EINVAL;
    return -1;
  }
  // For "/d/.tXXXXXX", 11 characters long, the random part starts at index 5. On success the
  // caller's buffer holds the name really created.
  char* random_part = path_template + length - kRandomBytes;
  for (int tries = 0;; ++tries) {
    std::memcpy(random_part, "XXXXXX", kRandomBytes);
    const int fd =
        EnterSystemCall(SystemCall::MakeTemp) == Gate::Fail ? -1 : mkostemp(path_template, O_CLOEXEC);
    if (fd >= 0 || !Interrupted(tries)) return fd;
  }
}

// Fewer bytes than asked for is a success, whether the gate or the system shortened the read, so
// the caller must go on until it has enough or gets 0, the end of the file.
ssize_t SysRead(int fd, void* bytes, size_t count) {
  for (int tries = 0;; ++tries) {
    const Gate gate = EnterSystemCall(SystemCall::Read);
    const ssize_t n = gate == Gate::Fail ? -1 : read(fd, bytes, Shortened(gate, count));
    if (n >= 0 || !Interrupted(tries)) return n;
  }
}

// pread leaves the descriptor's position alone, so it can be mixed with SysRead and SysSeek. It
// enters the gate as the same kind as SysRead.
ssize_t SysReadAt(int fd, void* bytes, size_t count, off_t offset) {
  for (int tries = 0;; ++tries) {
    const Gate gate = EnterSystemCall(SystemCall::Read);
    const ssize_t n = gate == Gate::Fail ? -1 : pread(fd, bytes, Shortened(gate, count), offset);
    if (n >= 0 || !Interrupted(tries)) return n;
  }
}

// The result may be less than count, and the caller must write the rest. Repeating after EINTR
// cannot store bytes twice, since write reports EINTR only when nothing was written.
ssize_t SysWrite(int fd, const void* bytes, size_t count) {
  for (int tries = 0;; ++tries) {
    const Gate gate = EnterSystemCall(SystemCall::Write);
    const ssize_t n = gate == Gate::Fail ? -1 : write(fd, bytes, Shortened(gate, count));
    if (n >= 0 || !Interrupted(tries)) return n;
  }
}

off_t SysSeek(int fd, off_t offset) {
  for (int tries = 0;; ++tries) {
    const off_t at = EnterSystemCall(SystemCall::Seek) == Gate::Fail ? -1 : lseek(fd, offset, SEEK_SET);
    if (at >= 0 || !Interrupted(tries)) return at;
  }
}

int SysFstat(int fd, struct stat* info) {
  for (int tries = 0;; ++tries) {
    const int result = EnterSystemCall(SystemCall::Stat) == Gate::Fail ? -1 : fstat(fd, info);
    if (result == 0 || !Interrupted(tries)) return result;
  }
}

// Both variants enter the gate as LinkStat. Without follow_links, a link is described itself
// rather than its target.
int SysStat(const char* path, struct stat* info, bool follow_links) {
  for (int tries = 0;; ++tries) {
    const int result = EnterSystemCall(SystemCall::LinkStat) == Gate::Fail ? -1
                       : follow_links                                      ? stat(path, info)
                                                                           : lstat(path, info);
    if (result == 0 || !Interrupted(tries)) return result;
  }
}

// The name is looked up relative to folder_fd, and a link is described itself, which matches
// SysUnlinkAt removing the link and not its target.
int SysFstatAt(int folder_fd, const char* name, struct stat* info) {
  for (int tries = 0;; ++tries) {
    const int result = EnterSystemCall(SystemCall::StatAt) == Gate::Fail
                           ? -1
                           : fstatat(folder_fd, name, info, AT_SYMLINK_NOFOLLOW);
    if (result == 0 || !Interrupted(tries)) return result;
  }
}

// readlink adds no terminating zero, so the caller must place one at out[n]. A result equal to
// capacity may mean that the target was cut off.
ssize_t SysReadLink(const char* path, char* out, size_t capacity) {
  for (int tries = 0;; ++tries) {
    const ssize_t n =
        EnterSystemCall(SystemCall::ReadLink) == Gate::Fail ? -1 : readlink(path, out, capacity);
    if (n >= 0 || !Interrupted(tries)) return n;
  }
}

// Only EINTR is repeated. After another error a second fsync could succeed although the data was
// lost, so the first failure must reach the caller.
int SysFsync(int fd) {
  for (int tries = 0;; ++tries) {
    const int result = EnterSystemCall(SystemCall::Sync) == Gate::Fail ? -1 : fsync(fd);
    if (result == 0 || !Interrupted(tries)) return result;
  }
}

// The space is reserved without changing the file's length, so that the file never shows a tail
// of zeros. A reservation does not meet the file-size limit, so that is compared here; a file
// system that cannot reserve space at all is let through (the write then finds out).
int SysAllocate(int fd, off_t length_bytes) {
  for (int tries = 0;; ++tries) {
    if (EnterSystemCall(SystemCall::Allocate) == Gate::Fail) {
      if (Interrupted(tries)) continue;
      return -1;
    }
    // fallocate refuses a length of 0 with EINVAL, yet an empty file needs no space. The test
    // follows the gate so that this call can be made to fail as well.
    if (length_bytes <= 0) return 0;
    rlimit limit;
    // The length is above 0 here, so the cast keeps its value. With a limit of 1000, a length of
    // 1000 passes and 1001 fails. If the limit cannot be read, the check is skipped.
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(length_bytes) > limit.rlim_cur) {
      // The same errno that a write beyond the limit would give.
      errno = EFBIG;
      return -1;
    }
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length_bytes) == 0 || errno == EOPNOTSUPP) return 0;
    if (!Interrupted(tries)) return -1;
  }
}

// Cuts the file or extends it with zeros; the descriptor's position does not move, so a caller
// that writes next may have to seek first.
int SysTruncate(int fd, off_t length_bytes) {
  for (int tries = 0;; ++tries) {
    const int result = EnterSystemCall(SystemCall::Truncate) == Gate::Fail ? -1 : ftruncate(fd, length_bytes);
    if (result == 0 || !Interrupted(tries)) return result;
  }
}

// Unlike the mode given to open, this one is not reduced by the process's file creation mask.
int SysFchmod(int fd, mode_t mode) {
  for (int tries = 0;; ++tries) {
    const int result = EnterSystemCall(SystemCall::Chmod) == Gate::Fail ? -1 : fchmod(fd, mode);
    if (result == 0 || !Interrupted(tries)) return result;
  }
}

// A change of owner can clear the set-user-ID and set-group-ID bits, so a mode that needs them
// must be set afterwards. An id of -1 leaves that owner or group as it is.
int SysFchown(int fd, uid_t owner, gid_t group) {
  for (int tries = 0;; ++tries) {
    const int result = EnterSystemCall(SystemCall::Chown) == Gate::Fail ? -1 : fchown(fd, owner, group);
    if (result == 0 || !Interrupted(tries)) return result;
  }
}

// AT_EACCESS checks with the effective ids, the ones open uses, instead of the real ids that plain
// access would take.
int SysMayWrite(const char* path) {
  for (int tries = 0;; ++tries) {
    const int result =
        EnterSystemCall(SystemCall::Access) == Gate::Fail ? -1 : faccessat(AT_FDCWD, path, W_OK, AT_EACCESS);
    if (result == 0 || !Interrupted(tries)) return result;
  }
}

// An existing `to` is replaced in one step, so other processes see either the old file or the new
// one. Both names must be on the same file system, or the call fails with EXDEV.
int SysRename(const char* from, const char* to) {
  for (int tries = 0;; ++tries) {
    const int result = EnterSystemCall(SystemCall::Rename) == Gate::Fail ? -1 : rename(from, to);
    if (result == 0 || !Interrupted(tries)) return result;
  }
}

int SysUnlink(const char* path) {
  for (int tries = 0;; ++tries) {
    const int result = EnterSystemCall(SystemCall::Unlink) == Gate::Fail ? -1 : unlink(path);
    if (result == 0 || !Interrupted(tries)) return result;
  }
}

// The mode is reduced by the file creation mask, and a name that already exists fails with EEXIST.
int SysMakeFolder(const char* path, mode_t mode) {
  for (int tries = 0;; ++tries) {
    const int result = EnterSystemCall(SystemCall::MakeFolder) == Gate::Fail ? -1 : mkdir(path, mode);
    if (result == 0 || !Interrupted(tries)) return result;
  }
}

// With flags of 0 only names of files and links are removed, not folders.
int SysUnlinkAt(int folder_fd, const char* name) {
  for (int tries = 0;; ++tries) {
    const int result =
        EnterSystemCall(SystemCall::UnlinkAt) == Gate::Fail ? -1 : unlinkat(folder_fd, name, 0);
    if (result == 0 || !Interrupted(tries)) return result;
  }
}

// Each call continues where the last one stopped and fills the buffer with entries of varying
// length. The caller steps by each entry's own record length and calls again until the result is
// 0.
ssize_t SysListFolder(int folder_fd, void* buffer, size_t capacity) {
  for (int tries = 0;; ++tries) {
    const ssize_t n = EnterSystemCall(SystemCall::ListFolder) == Gate::Fail
                          ? -1
                          : getdents64(folder_fd, static_cast<dirent64*>(buffer), capacity);
    if (n >= 0 || !Interrupted(tries)) return n;
  }
}

int SysClose(int fd) {
  const Gate gate = EnterSystemCall(SystemCall::Close);
  // The descriptor is really closed even when the gate says Fail, so a simulated failure leaks
  // nothing. There is no retry: Linux frees the number even on EINTR, and a second close could hit
  // a file opened meanwhile under the same number.
  return CloseResult(gate, close(fd));
}

int SysLockWhole(int fd) {
  // Zeroing the structure matters, because open-file-description locks require l_pid to be 0.
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  whole.l_start = 0;
  whole.l_len = 0;  // to the end of the file, however long it grows
  for (int tries = 0;; ++tries) {
    // The lock belongs to this opening of the file, not to the process: closing another descriptor
    // of the same file does not drop it, and a second opening in the same process conflicts with
    // it. F_OFD_SETLK does not wait, so a lock held elsewhere fails at once. The descriptor must
    // be open for writing.
    const int result = EnterSystemCall(SystemCall::Lock) == Gate::Fail ? -1 : fcntl(fd, F_OFD_SETLK, &whole);
    if (result == 0 || !Interrupted(tries)) return result;
  }
}

// A folder cannot be opened for writing, which the write lock in SysLockWhole needs, so flock is
// used. LOCK_NB makes a held lock fail at once instead of waiting.
int SysLockFolder(int fd) {
  for (int tries = 0;; ++tries) {
    const int result =
        EnterSystemCall(SystemCall::FolderLock) == Gate::Fail ? -1 : flock(fd, LOCK_EX | LOCK_NB);
    if (result == 0 || !Interrupted(tries)) return result;
  }
}

// `out` must hold PATH_MAX bytes. Every part of the path has to exist, and after a failure the
// contents of `out` must not be used.
int SysRealPath(const char* path, char* out) {
  for (int tries = 0;; ++tries) {
    const int result =
        EnterSystemCall(SystemCall::RealPath) == Gate::Fail || realpath(path, out) == nullptr ? -1 : 0;
    if (result == 0 || !Interrupted(tries)) return result;
  }
}

mode_t SysFileCreationMask() {
  // The mask can only be read by setting it, so it is 0 for a moment and then put back. It is
  // shared by the whole process, so call this while no other thread creates files.
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

int64_t StatModifiedNs(const struct stat& info) {
  // The cast comes before the multiplication so that it is done in 64 bits. 2 seconds and 5
  // nanoseconds give 2000000005.
  return static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

int SysSetBlocking(int fd, bool blocking) {
  for (int tries = 0;; ++tries) {
    int result = -1;
    if (EnterSystemCall(SystemCall::SetFlags) != Gate::Fail) {
      // The present flags are read first so that only O_NONBLOCK changes and others, such as
      // O_APPEND, survive. Descriptors duplicated from this one share the flags and change with
      // it.
      const int flags = fcntl(fd, F_GETFL);
      result = flags < 0 ? -1 : fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
    }
    if (result == 0 || !Interrupted(tries)) return result;
  }
}

// Works like SysWrite but enters the gate as its own kind, so device output can be made to fail
// apart from file output. On a non-blocking device EAGAIN goes back to the caller.
ssize_t SysDeviceWrite(int fd, const void* bytes, size_t count) {
  for (int tries = 0;; ++tries) {
    const Gate gate = EnterSystemCall(SystemCall::DeviceWrite);
    const ssize_t n = gate == Gate::Fail ? -1 : write(fd, bytes, Shortened(gate, count));
    if (n >= 0 || !Interrupted(tries)) return n;
  }
}

// A result of 0 means that the time ran out, not a failure. Each retry waits the full timeout
// again: with 100 ms and a signal after 80, the wait can last 180 ms.
int SysDeviceWait(pollfd* waits, int count, int timeout_ms) {
  for (int tries = 0;; ++tries) {
    const int ready = EnterSystemCall(SystemCall::DeviceWait) == Gate::Fail
                          ? -1
                          : poll(waits, static_cast<nfds_t>(count), timeout_ms);
    if (ready >= 0 || !Interrupted(tries)) return ready;
  }
}

// Some requests return a positive number, so anything from 0 up is success. The value is passed as
// an int, so requests that expect a pointer do not fit here.
int SysDeviceControl(int fd, unsigned long request, int value) {
  for (int tries = 0;; ++tries) {
    const int result =
        EnterSystemCall(SystemCall::DeviceControl) == Gate::Fail ? -1 : ioctl(fd, request, value);
    if (result >= 0 || !Interrupted(tries)) return result;
  }
}

int SysSetTerminalRaw(int fd) {
  for (int tries = 0;; ++tries) {
    int result = -1;
    if (EnterSystemCall(SystemCall::DeviceControl) != Gate::Fail) {
      termios settings = {};
      // The present settings are read first, since cfmakeraw changes only some of them and the
      // line speed must stay. Both steps pass the gate as one DeviceControl call, and an
      // interruption in either repeats both.
      result = tcgetattr(fd, &settings);
      if (result == 0) {
        cfmakeraw(&settings);
        result = tcsetattr(fd, TCSANOW, &settings);
      }
    }
    if (result == 0 || !Interrupted(tries)) return result;
  }
}

int SysInputWait(pollfd* waits, int count, int timeout_ms) {
  for (int tries = 0;; ++tries) {
    const int ready = EnterSystemCall(SystemCall::InputWait) == Gate::Fail
                          ? -1
                          : poll(waits, static_cast<nfds_t>(count), timeout_ms);
    if (ready >= 0 || !Interrupted(tries)) return ready;
  }
}

// The count is not shortened by the gate here; only a failure can be simulated. A result of 0 is
// the end of the input.
ssize_t SysInputRead(int fd, void* bytes, size_t count) {
  for (int tries = 0;; ++tries) {
    const ssize_t n = EnterSystemCall(SystemCall::InputRead) == Gate::Fail ? -1 : read(fd, bytes, count);
    if (n >= 0 || !Interrupted(tries)) return n;
  }
}

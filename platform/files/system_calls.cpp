// The real POSIX calls behind one gate that may turn a chosen call into a failure. The gate keeps
// a fixed log of the call kinds so that a test can aim at every call of a session in turn.
#include "platform/files/system_calls.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

namespace {

enum class Gate { Pass, Fail, Short };

struct FaultState {
  InjectedFault fault;
  bool counting = false;
  bool failing_on = false;  // FromThenOn and ShortCount after their call came
  SystemCall failing_kind = SystemCall::Open;
  int calls = 0;
  std::array<SystemCall, kMaxLoggedCalls> log{};
};

FaultState Faults;

Gate Enter(SystemCall call) {
  if (!Faults.counting) return Gate::Pass;
  ++Faults.calls;
  if (Faults.calls <= kMaxLoggedCalls) Faults.log[Faults.calls - 1] = call;
  const InjectedFault& fault = Faults.fault;
  if (Faults.calls == fault.nth_call && fault.mode != FaultMode::Once) {
    Faults.failing_on = true;
    Faults.failing_kind = call;
  }
  const bool hit = Faults.calls == fault.nth_call || (Faults.failing_on && Faults.failing_kind == call);
  if (!hit) return Gate::Pass;
  if (fault.mode == FaultMode::ShortCount) return Gate::Short;
  errno = fault.error_number;
  return Gate::Fail;
}

// A short count still moves a byte, as a real one does; nothing moved is another fault.
size_t Shortened(Gate gate, size_t count) {
  if (gate != Gate::Short || count <= 1) return count;
  return count / 2;
}

}  // namespace

int SysOpen(const char* path, int flags, mode_t mode) {
  if (Enter(SystemCall::Open) == Gate::Fail) return -1;
  return open(path, flags, mode);
}

int SysMakeTemp(char* path_template) {
  if (Enter(SystemCall::MakeTemp) == Gate::Fail) return -1;
  return mkostemp(path_template, O_CLOEXEC);
}

ssize_t SysRead(int fd, void* bytes, size_t count) {
  const Gate gate = Enter(SystemCall::Read);
  if (gate == Gate::Fail) return -1;
  return read(fd, bytes, Shortened(gate, count));
}

ssize_t SysReadAt(int fd, void* bytes, size_t count, off_t offset) {
  const Gate gate = Enter(SystemCall::Read);
  if (gate == Gate::Fail) return -1;
  return pread(fd, bytes, Shortened(gate, count), offset);
}

ssize_t SysWrite(int fd, const void* bytes, size_t count) {
  const Gate gate = Enter(SystemCall::Write);
  if (gate == Gate::Fail) return -1;
  return write(fd, bytes, Shortened(gate, count));
}

off_t SysSeek(int fd, off_t offset) {
  if (Enter(SystemCall::Seek) == Gate::Fail) return -1;
  return lseek(fd, offset, SEEK_SET);
}

int SysFstat(int fd, struct stat* info) {
  if (Enter(SystemCall::Stat) == Gate::Fail) return -1;
  return fstat(fd, info);
}

int SysFsync(int fd) {
  if (Enter(SystemCall::Sync) == Gate::Fail) return -1;
  return fsync(fd);
}

// The space is reserved without changing the file's length, so that the file never shows a tail
// of zeros. A reservation does not meet the file-size limit, so that is compared here; a file
// system that cannot reserve space at all is let through (the write then finds out).
int SysAllocate(int fd, off_t length_bytes) {
  if (Enter(SystemCall::Allocate) == Gate::Fail) return -1;
  if (length_bytes <= 0) return 0;
  rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<rlim_t>(length_bytes) > limit.rlim_cur) {
    errno = EFBIG;
    return -1;
  }
  if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length_bytes) == 0) return 0;
  return errno == EOPNOTSUPP ? 0 : -1;
}

int SysTruncate(int fd, off_t length_bytes) {
  if (Enter(SystemCall::Truncate) == Gate::Fail) return -1;
  return ftruncate(fd, length_bytes);
}

int SysFchmod(int fd, mode_t mode) {
  if (Enter(SystemCall::Chmod) == Gate::Fail) return -1;
  return fchmod(fd, mode);
}

int SysRename(const char* from, const char* to) {
  if (Enter(SystemCall::Rename) == Gate::Fail) return -1;
  return rename(from, to);
}

// A close the gate fails still closes the descriptor, as a real failing close does.
int SysClose(int fd) {
  const Gate gate = Enter(SystemCall::Close);
  const int result = close(fd);
  if (gate != Gate::Fail) return result;
  errno = Faults.fault.error_number;
  return -1;
}

ssize_t SysDeviceWrite(int fd, const void* bytes, size_t count) {
  const Gate gate = Enter(SystemCall::DeviceWrite);
  if (gate == Gate::Fail) return -1;
  return write(fd, bytes, Shortened(gate, count));
}

void InjectFault(const InjectedFault& fault) {
  Faults = FaultState{};
  Faults.fault = fault;
  Faults.counting = true;
}

void ClearFault() { Faults = FaultState{}; }

int SystemCallsMade() { return Faults.calls; }

SystemCall LoggedCall(int nth_call) { return Faults.log[static_cast<size_t>(nth_call - 1)]; }

// The whole-file lock through an open-file-description lock: unlike a process lock it is not lost
// when some other descriptor of the same file is closed, and unlike flock it also works over NFS.
// Nothing here waits; the gate repeats a call cut short by a signal, a bounded number of times.
#include "platform/files/file_lock.h"

#include <cerrno>

#include "platform/files/system_calls.h"

FileLock LockWholeFile(int fd) {
  if (SysLockWhole(fd) == 0) return FileLock::Taken;
  return errno == EAGAIN || errno == EACCES ? FileLock::InUse : FileLock::Failed;
}

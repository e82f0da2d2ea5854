// The whole-file lock through an open-file-description lock: unlike a process lock it is not lost
// when some other descriptor of the same file is closed, and unlike flock it also works over NFS.
// Nothing here waits or retries.
#include "platform/files/file_lock.h"

#include <fcntl.h>

#include <cerrno>

FileLock LockWholeFile(int fd) {
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  whole.l_start = 0;
  whole.l_len = 0;  // to the end of the file, however long it grows
  int result;
  do {
    result = fcntl(fd, F_OFD_SETLK, &whole);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return FileLock::Taken;
  return errno == EAGAIN || errno == EACCES ? FileLock::InUse : FileLock::Failed;
}

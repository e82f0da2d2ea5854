// A handle's identity on Windows: the C library's inode number is 16 bits there, so the file itself
// is asked for its volume's serial number and its 64-bit index. A file that cannot say (a standard
// handle redirected from some devices) has no known identity, and is never replaced.
#include "platform/files/file.h"
#include "platform/win/win_system_calls.h"

FileHandle OpenHandle(int fd, const struct stat&) {
  FileHandle file;
  file.fd = fd;
  file.is_open = true;
  file.identity_known = SysFileIdentity(fd, file.device, file.inode) == 0;
  return file;
}

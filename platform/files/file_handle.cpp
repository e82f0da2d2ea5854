// A handle's identity on POSIX: the device and inode numbers its descriptor's stat gave.
#include "platform/files/file.h"

FileHandle OpenHandle(int fd, const struct stat& info) {
  FileHandle file;
  file.fd = fd;
  file.is_open = true;
  file.identity_known = true;
  file.device = static_cast<uint64_t>(info.st_dev);
  file.inode = static_cast<uint64_t>(info.st_ino);
  return file;
}

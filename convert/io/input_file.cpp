// The reading of an input: its size is known up front for a regular file, so the bytes are read
// into a buffer of that size instead of one that keeps doubling; a pipe grows as it comes.
#include "convert/io/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "convert/io/standard_files.h"
#include "platform/files/system_calls.h"

namespace {

constexpr size_t kReadChunkBytes = 64 * 1024;

bool ReadToEnd(int fd, std::string& bytes) {
  struct stat info;
  if (SysFstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    bytes.reserve(static_cast<size_t>(info.st_size) + kReadChunkBytes);
  for (;;) {
    if (bytes.capacity() - bytes.size() < kReadChunkBytes) bytes.reserve(bytes.size() + kReadChunkBytes);
    const size_t used = bytes.size();
    bytes.resize(used + kReadChunkBytes);
    const ssize_t got = SysRead(fd, bytes.data() + used, kReadChunkBytes);
    bytes.resize(used + (got > 0 ? static_cast<size_t>(got) : 0));
    if (got == 0) return true;
    if (got < 0) return false;
  }
}

}  // namespace

FileRead ReadFileText(const std::string& path, std::string& bytes, int& error_number) {
  bytes.clear();
  const int fd = SysOpen(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) {
    error_number = errno;
    return errno == ENOENT ? FileRead::Missing : FileRead::Failed;
  }
  const bool read = ReadToEnd(fd, bytes);
  error_number = errno;
  SysClose(fd);
  return read ? FileRead::Read : FileRead::Failed;
}

bool ReadInputFile(const std::string& name, std::string& bytes, std::string& error) {
  bytes.clear();
  if (name == "-") {
    if (WasClosedAtStart(StandardFile::Input)) {
      error = "cannot read standard input: it is closed";
      return false;
    }
    if (ReadToEnd(STDIN_FILENO, bytes)) return true;
    error = std::string("cannot read standard input: ") + std::strerror(errno);
    return false;
  }
  int error_number = 0;
  if (ReadFileText(name, bytes, error_number) == FileRead::Read) return true;
  error = "cannot read " + name + ": " + std::strerror(error_number);
  return false;
}

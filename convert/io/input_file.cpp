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

// Reads whole inputs into strings, either strictly as regular files or as whatever a name or "-"
// leads to. Both ways end in one chunked loop that tells the end of the input from an error, and
// the callers turn errno into a code or a message. The strict way can also hand back a stamp of
// the file, by which a later step can notice a change.
constexpr size_t kReadChunkBytes = 64 * 1024;

bool ReadToEnd(int fd, std::string& bytes) {
  struct stat info;
  // The size is a hint for the buffer, not a limit: the loop reads on until a read returns 0. The
  // spare chunk leaves room for that last empty read: a file of 100000 bytes gets 165536, so after
  // its last byte a full 65536 are still free and nothing is reallocated.
  if (SysFstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    bytes.reserve(static_cast<size_t>(info.st_size) + kReadChunkBytes);
  for (;;) {
    if (bytes.capacity() - bytes.size() < kReadChunkBytes) bytes.reserve(bytes.size() + kReadChunkBytes);
    const size_t used = bytes.size();
    bytes.resize(used + kReadChunkBytes);
    const ssize_t got = SysRead(fd, bytes.data() + used, kReadChunkBytes);
    // Trims the string to the bytes that arrived, on an error too, so no zero padding from the
    // resize stays behind.
    bytes.resize(used + (got > 0 ? static_cast<size_t>(got) : 0));
    if (got == 0) return true;
    if (got < 0) return false;
  }
}

}  // namespace

FileStamp StampOf(const struct stat& info) {
  return {info.st_dev, info.st_ino, info.st_size, StatModifiedNs(info)};
}

FileRead ReadRegularFile(const std::string& path, std::string& bytes, int& error_number, FileStamp* stamp) {
  bytes.clear();
  struct stat info;
  if (SysStat(path.c_str(), &info, true) != 0) {
    error_number = errno;
    return errno == ENOENT ? FileRead::Missing : FileRead::Failed;
  }
  if (!S_ISREG(info.st_mode)) return FileRead::NotRegular;
  // Not waiting in the open: what the name leads to may have become a FIFO since.
  const int fd = SysOpen(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) {
    error_number = errno;
    return errno == ENOENT ? FileRead::Missing : FileRead::Failed;
  }
  FileRead result = FileRead::Read;
  // Examined again through the descriptor, because the path may have come to mean another file
  // between the stat and the open.
  if (SysFstat(fd, &info) != 0) {
    error_number = errno;
    result = FileRead::Failed;
  } else if (!S_ISREG(info.st_mode)) {
    result = FileRead::NotRegular;
  } else if (!ReadToEnd(fd, bytes)) {
    error_number = errno;
    result = FileRead::Failed;
  }
  // These values date from before the reading, so a file modified while it was read keeps its
  // earlier stamp and can be found changed by a later comparison.
  if (stamp != nullptr) *stamp = StampOf(info);
  SysClose(fd);
  return result;
}

std::string FileReadFailure(FileRead result, int error_number) {
  if (result == FileRead::NotRegular) return "not a regular file";
  if (result == FileRead::Missing) return "it is gone";
  return std::strerror(error_number);
}

bool ReadInputFile(const std::string& name, std::string& bytes, std::string& error) {
  bytes.clear();
  if (name == "-") {
    // Descriptor 0 is then /dev/null, whose immediate end would pass for an empty input. This
    // relies on ReserveStandardFiles having run first.
    if (WasClosedAtStart(StandardFile::Input)) {
      error = "cannot read standard input: it is closed";
      return false;
    }
    if (ReadToEnd(STDIN_FILENO, bytes)) return true;
    error = std::string("cannot read standard input: ") + std::strerror(errno);
    return false;
  }
  const int fd = SysOpen(name.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) {
    error = "cannot read " + name + ": " + std::strerror(errno);
    return false;
  }
  const bool read = ReadToEnd(fd, bytes);
  // Saved before the close, which may overwrite errno.
  const int read_error = errno;
  SysClose(fd);
  if (read) return true;
  error = "cannot read " + name + ": " + std::strerror(read_error);
  return false;
}

// File services over POSIX descriptors: each failure becomes a code through IoCodeFromErrno, and
// calls cut short by a signal are repeated. Nothing here allocates, checks IoStatus or decides
// what a failure means to the program.
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>

#include "platform/io_status.h"

namespace {

constexpr int kAccessDenied = 5;

// The system's reason for the last failure, for the line that tells the user.
const char* LastFailure = "";

void Fail(IoOperation operation) {
  LastFailure = std::strerror(errno);
  SetIoStatus(IoCodeFromErrno(errno, operation));
}

// Refuses anything but a regular file and makes the descriptor blocking again (it was opened
// non-blocking so that a pipe of that name cannot hang the open).
bool KeepIfRegular(FileHandle& file, int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    LastFailure = "not a regular file";
    SetIoStatus(kAccessDenied);
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file.fd = fd;
  file.is_open = true;
  return true;
}

void OpenWithFlags(FileHandle& file, const char* path, int flags, IoOperation operation) {
  assert(!file.is_open && "close the file before opening it again");
  int fd;
  do {
    fd = open(path, flags | O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    Fail(operation);
    return;
  }
  KeepIfRegular(file, fd);
}

void CloseIfOpen(FileHandle& file) {
  if (file.is_open) CloseFile(file);
}

}  // namespace

bool SyncFile(int fd) {
  int result;
  do {
    result = fsync(fd);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

const char* LastFileFailure() { return LastFailure; }

void OpenFile(FileHandle& file, const char* path) { OpenWithFlags(file, path, 0, IoOperation::Open); }

void CreateFile(FileHandle& file, const char* path) {
  CloseIfOpen(file);
  OpenWithFlags(file, path, O_CREAT | O_TRUNC, IoOperation::Create);
}

bool PathExists(const char* path) {
  struct stat info;
  return lstat(path, &info) == 0;
}

int64_t FileSizeBytes(FileHandle& file) {
  if (!file.is_open) {
    SetIoStatus(kIoFileNotOpen);
    return 0;
  }
  struct stat info;
  if (fstat(file.fd, &info) != 0) {
    Fail(IoOperation::Read);
    return 0;
  }
  return static_cast<int64_t>(info.st_size);
}

void SeekFile(FileHandle& file, int64_t offset_bytes) {
  if (!file.is_open) {
    SetIoStatus(kIoFileNotOpen);
    return;
  }
  if (lseek(file.fd, static_cast<off_t>(offset_bytes), SEEK_SET) < 0) Fail(IoOperation::Seek);
}

bool ReadRecord(FileHandle& file, uint8_t* bytes, int size_bytes) {
  if (!file.is_open) {
    SetIoStatus(kIoFileNotOpen);
    return false;
  }
  int done = 0;
  while (done < size_bytes) {
    const ssize_t got = read(file.fd, bytes + done, static_cast<size_t>(size_bytes - done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      Fail(IoOperation::Read);
      return false;
    }
    if (got == 0) {
      SetIoStatus(kIoRecordNotRead);
      return false;
    }
    done += static_cast<int>(got);
  }
  return true;
}

bool WriteRecord(FileHandle& file, const uint8_t* bytes, int size_bytes) {
  if (!file.is_open) {
    SetIoStatus(kIoFileNotOpen);
    return false;
  }
  int done = 0;
  while (done < size_bytes) {
    const ssize_t put = write(file.fd, bytes + done, static_cast<size_t>(size_bytes - done));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      Fail(IoOperation::Write);
      return false;
    }
    if (put == 0) {
      SetIoStatus(kIoRecordNotWritten);
      return false;
    }
    done += static_cast<int>(put);
  }
  return true;
}

void CloseFile(FileHandle& file) {
  if (!file.is_open) {
    SetIoStatus(kIoFileNotOpen);
    return;
  }
  // The descriptor is gone even when close reports an error, so it is never closed twice.
  const int result = close(file.fd);
  file = FileHandle{};
  if (result != 0 && errno != EINTR) Fail(IoOperation::Close);
}

WholeFileRead ReadWholeFile(const char* path, uint8_t* buffer, size_t capacity, size_t& size_bytes) {
  size_bytes = 0;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return WholeFileRead::Missing;
  while (size_bytes < capacity) {
    const ssize_t n = read(fd, buffer + size_bytes, capacity - size_bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return WholeFileRead::Unreadable;
    }
    if (n == 0) break;
    size_bytes += static_cast<size_t>(n);
  }
  close(fd);
  return WholeFileRead::Read;
}

// File services over POSIX descriptors: each failure becomes a code through IoCodeFromErrno. Every
// call goes through the system-call gate (system_calls.h), which also repeats a call cut short by a
// signal. Nothing here allocates, checks IoStatus or decides what a failure means to the program.
#include "platform/files/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>

#include "platform/files/system_calls.h"
#include "platform/program/io_status.h"

namespace {

constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

// The system's reason for the last failure, for the line that tells the user.
const char* LastFailure = "";
int LastFailureCode = 0;

void NoteFailure(int error_number) {
  LastFailure = std::strerror(error_number);
  LastFailureCode = IoCodeFromErrno(error_number, IoOperation::Open);
}

void Fail(IoOperation operation) {
  const int error_number = errno;
  NoteFailure(error_number);
  SetIoStatus(IoCodeFromErrno(error_number, operation));
}

// Refuses anything but a regular file that someone may write, and makes the descriptor blocking
// again (it was opened non-blocking so that a pipe of that name cannot hang the open).
bool KeepIfWritableRegular(FileHandle& file, int fd) {
  struct stat info = {};
  const bool known = SysFstat(fd, &info) == 0;
  if (!known || !S_ISREG(info.st_mode) || (info.st_mode & kAnyWriteBit) == 0) {
    SysClose(fd);
    LastFailure = !known                  ? "its kind cannot be told"
                  : S_ISREG(info.st_mode) ? "its permission bits let no one write it"
                                          : "not a regular file";
    SetIoStatus(kIoAccessDenied);
    return false;
  }
  SysSetBlocking(fd, true);
  file = OpenHandle(fd, info);
  return true;
}

void OpenWithFlags(FileHandle& file, const char* path, int flags, IoOperation operation) {
  assert(!file.is_open && "close the file before opening it again");
  const int fd = SysOpen(path, flags | O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) {
    Fail(operation);
    return;
  }
  KeepIfWritableRegular(file, fd);
}

void CloseIfOpen(FileHandle& file) {
  if (file.is_open) CloseFile(file);
}

bool ReportNotOpen(const FileHandle& file) {
  if (file.is_open) return false;
  SetIoStatus(kIoFileNotOpen);
  return true;
}

// Reads `size_bytes` at `offset_bytes`, or at the current offset when that is negative.
bool ReadWhole(FileHandle& file, int64_t offset_bytes, uint8_t* bytes, int size_bytes) {
  if (ReportNotOpen(file)) return false;
  int done = 0;
  while (done < size_bytes) {
    const size_t wanted = static_cast<size_t>(size_bytes - done);
    const ssize_t got =
        offset_bytes < 0 ? SysRead(file.fd, bytes + done, wanted)
                         : SysReadAt(file.fd, bytes + done, wanted, static_cast<off_t>(offset_bytes + done));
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

}  // namespace

bool SyncFile(int fd) { return SysFsync(fd) == 0; }

const char* LastFileFailure() { return LastFailure; }

int LastFileFailureCode() { return LastFailureCode; }

void ReserveStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat info;
    if (SysFstat(fd, &info) == 0 || errno != EBADF) continue;
    // The lowest free descriptor is the one just found closed.
    const int opened = SysOpen("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    if (opened >= 0 && opened != fd) SysClose(opened);
  }
}

void OpenFile(FileHandle& file, const char* path) { OpenWithFlags(file, path, 0, IoOperation::Open); }

void CreateFile(FileHandle& file, const char* path) {
  CloseIfOpen(file);
  OpenWithFlags(file, path, O_CREAT | O_TRUNC, IoOperation::Create);
}

void OpenOrCreateFile(FileHandle& file, const char* path) {
  CloseIfOpen(file);
  OpenWithFlags(file, path, O_CREAT, IoOperation::Create);
}

void EmptyFile(FileHandle& file) {
  if (ReportNotOpen(file)) return;
  if (SysTruncate(file.fd, 0) != 0) Fail(IoOperation::Create);
}

bool PathExists(const char* path) {
  struct stat info;
  return SysStat(path, &info, false) == 0;
}

int64_t FileSizeBytes(FileHandle& file) {
  if (ReportNotOpen(file)) return 0;
  struct stat info;
  if (SysFstat(file.fd, &info) != 0) {
    Fail(IoOperation::Read);
    return 0;
  }
  return static_cast<int64_t>(info.st_size);
}

void SeekFile(FileHandle& file, int64_t offset_bytes) {
  if (ReportNotOpen(file)) return;
  if (SysSeek(file.fd, static_cast<off_t>(offset_bytes)) < 0) Fail(IoOperation::Seek);
}

bool ReadRecord(FileHandle& file, uint8_t* bytes, int size_bytes) {
  return ReadWhole(file, -1, bytes, size_bytes);
}

bool ReadFileAt(FileHandle& file, int64_t offset_bytes, uint8_t* bytes, int size_bytes) {
  return ReadWhole(file, offset_bytes, bytes, size_bytes);
}

bool WriteRecord(FileHandle& file, const uint8_t* bytes, int size_bytes) {
  if (ReportNotOpen(file)) return false;
  return WritePart(file, bytes, size_bytes) == size_bytes;
}

int WritePart(FileHandle& file, const uint8_t* bytes, int size_bytes) {
  if (ReportNotOpen(file)) return 0;
  int done = 0;
  while (done < size_bytes) {
    const ssize_t put = SysWrite(file.fd, bytes + done, static_cast<size_t>(size_bytes - done));
    if (put < 0) {
      Fail(IoOperation::Write);
      return done;
    }
    if (put == 0) {
      SetIoStatus(kIoRecordNotWritten);
      return done;
    }
    done += static_cast<int>(put);
  }
  return done;
}

void CloseFile(FileHandle& file) {
  if (ReportNotOpen(file)) return;
  // The descriptor is gone even when close reports an error, so it is never closed twice.
  const int result = SysClose(file.fd);
  file.fd = -1;
  file.is_open = false;
  if (result != 0 && errno != EINTR) Fail(IoOperation::Close);
}

WholeFileRead ReadWholeFile(const char* path, uint8_t* buffer, size_t capacity, size_t& size_bytes) {
  size_bytes = 0;
  const int fd = SysOpen(path, O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) {
    const int error_number = errno;
    NoteFailure(error_number);
    return error_number == ENOENT || error_number == ENOTDIR ? WholeFileRead::Missing
                                                             : WholeFileRead::NotOpened;
  }
  while (size_bytes < capacity) {
    const ssize_t n = SysRead(fd, buffer + size_bytes, capacity - size_bytes);
    if (n < 0) {
      NoteFailure(errno);
      SysClose(fd);
      return WholeFileRead::Unreadable;
    }
    if (n == 0) break;
    size_bytes += static_cast<size_t>(n);
  }
  SysClose(fd);
  return WholeFileRead::Read;
}

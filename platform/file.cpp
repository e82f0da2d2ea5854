// File services over POSIX descriptors: each failure becomes a code through IoCodeFromErrno, and
// calls cut short by a signal are repeated. Nothing here allocates, checks IoStatus or decides
// what a failure means to the program.
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/io_status.h"

namespace {

constexpr int kAccessDenied = 5;
constexpr int kMaxLinkHops = 40;
constexpr const char kTempSuffix[] = ".XXXXXX";

void Fail(IoOperation operation) { SetIoStatus(IoCodeFromErrno(errno, operation)); }

bool SyncFile(int fd) {
  int result;
  do {
    result = fsync(fd);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

// Refuses anything but a regular file and makes the descriptor blocking again (it was opened
// non-blocking so that a pipe of that name cannot hang the open).
bool KeepIfRegular(FileHandle& file, int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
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

bool CopyPath(const char* text, std::array<char, PATH_MAX>& out) {
  const size_t length = std::strlen(text);
  if (length >= out.size()) return false;
  std::memcpy(out.data(), text, length + 1);
  return true;
}

// Follows symbolic links from `path` to the name that really holds the file, which need not exist
// yet. A relative link counts from the folder of the link itself.
bool FollowLinks(const char* path, std::array<char, PATH_MAX>& target) {
  if (!CopyPath(path, target)) {
    errno = ENAMETOOLONG;
    return false;
  }
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info;
    if (lstat(target.data(), &info) != 0) return errno == ENOENT;
    if (!S_ISLNK(info.st_mode)) return true;
    std::array<char, PATH_MAX> link{};
    const ssize_t link_length = readlink(target.data(), link.data(), link.size() - 1);
    if (link_length < 0) return false;
    link[static_cast<size_t>(link_length)] = '\0';
    size_t keep = 0;
    if (link[0] != '/') {
      const char* slash = std::strrchr(target.data(), '/');
      if (slash != nullptr) keep = static_cast<size_t>(slash - target.data()) + 1;
    }
    if (keep + static_cast<size_t>(link_length) >= target.size()) {
      errno = ENAMETOOLONG;
      return false;
    }
    std::memcpy(target.data() + keep, link.data(), static_cast<size_t>(link_length) + 1);
  }
  errno = ELOOP;
  return false;
}

bool BuildTempPath(FileReplacement& replacement) {
  const size_t length = std::strlen(replacement.target_path.data());
  if (length + sizeof kTempSuffix > replacement.temp_path.size()) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(replacement.temp_path.data(), replacement.target_path.data(), length);
  std::memcpy(replacement.temp_path.data() + length, kTempSuffix, sizeof kTempSuffix);
  return true;
}

void Discard(FileReplacement& replacement) {
  close(replacement.file.fd);
  unlink(replacement.temp_path.data());
  replacement.file = FileHandle{};
}

// The new file gets the old one's permission bits, or those a plain create would give. Handing
// it to the old owner only works for a privileged user; elsewhere the file is already the user's.
bool TakeOverMode(FileReplacement& replacement) {
  const int fd = replacement.file.fd;
  struct stat info;
  mode_t mode;
  if (stat(replacement.target_path.data(), &info) == 0) {
    if (info.st_uid != geteuid() || info.st_gid != getegid()) {
      if (fchown(fd, info.st_uid, info.st_gid) != 0) {
        // Not ours to give away; the bits below still apply.
      }
    }
    mode = info.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(fd, mode) != 0) {
    Fail(IoOperation::Create);
    return false;
  }
  return true;
}

// Makes the rename itself durable. A folder that cannot be opened, or a file system that cannot
// sync folders, costs only that; the new contents are in place either way.
void SyncFolderOf(const char* path) {
  std::array<char, PATH_MAX> folder{};
  CopyPath(path, folder);
  char* slash = std::strrchr(folder.data(), '/');
  if (slash == nullptr) {
    CopyPath(".", folder);
  } else {
    slash[slash == folder.data() ? 1 : 0] = '\0';
  }
  const int fd = open(folder.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (!SyncFile(fd) && errno != EINVAL) Fail(IoOperation::Write);
  close(fd);
}

}  // namespace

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

void BeginReplacement(FileReplacement& replacement, FileHandle& current, const char* path) {
  replacement = FileReplacement{};
  if (!FollowLinks(path, replacement.target_path) || !BuildTempPath(replacement)) {
    const int error_number = errno;
    CloseIfOpen(current);
    SetIoStatus(IoCodeFromErrno(error_number, IoOperation::Create));
    return;
  }
  const char* target = replacement.target_path.data();
  // A file the user may not write is not replaced behind its back, whatever the folder allows.
  const bool target_exists = PathExists(target);
  if (target_exists && faccessat(AT_FDCWD, target, W_OK, AT_EACCESS) != 0) {
    const int error_number = errno;
    CloseIfOpen(current);
    SetIoStatus(IoCodeFromErrno(error_number, IoOperation::Create));
    return;
  }
  int fd;
  do {
    // mkstemp fills in the template, so each try starts from a fresh one.
    BuildTempPath(replacement);
    fd = mkstemp(replacement.temp_path.data());
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) {
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    replacement.file.fd = fd;
    replacement.file.is_open = true;
    return;
  }
  const int error_number = errno;
  CloseIfOpen(current);
  if ((error_number == EACCES || error_number == EPERM) && target_exists) {
    // The folder takes no new file but the file itself may be written: the only way left is to
    // write over it. It is not emptied first, so a failure half-way keeps the old tail.
    replacement.in_place = true;
    OpenFile(replacement.file, target);
    return;
  }
  SetIoStatus(IoCodeFromErrno(error_number, IoOperation::Create));
}

void WriteReplacement(FileReplacement& replacement, const uint8_t* bytes, int size_bytes) {
  if (WriteRecord(replacement.file, bytes, size_bytes)) {
    replacement.written_bytes += size_bytes;
  } else {
    replacement.write_failed = true;
  }
}

void FinishReplacement(FileReplacement& replacement, FileHandle& current) {
  if (!replacement.file.is_open) return;
  if (replacement.in_place) {
    const int fd = replacement.file.fd;
    if (!replacement.write_failed) {
      if (ftruncate(fd, static_cast<off_t>(replacement.written_bytes)) != 0 || !SyncFile(fd)) {
        Fail(IoOperation::Write);
      }
    }
    current = replacement.file;
    replacement.file = FileHandle{};
    return;
  }
  if (replacement.write_failed) {
    Discard(replacement);
    return;
  }
  if (!TakeOverMode(replacement)) {
    Discard(replacement);
    return;
  }
  if (!SyncFile(replacement.file.fd)) {
    Fail(IoOperation::Write);
    Discard(replacement);
    return;
  }
  if (rename(replacement.temp_path.data(), replacement.target_path.data()) != 0) {
    Fail(IoOperation::Create);
    Discard(replacement);
    return;
  }
  CloseIfOpen(current);
  current = replacement.file;
  replacement.file = FileHandle{};
  SyncFolderOf(replacement.target_path.data());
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

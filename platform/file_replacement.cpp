// The safe whole-file replacement: a temporary file beside the target, flushed, given the old
// permission bits and renamed over it; the in-place rewrite when the folder takes no new file.
#include "platform/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/io_status.h"

namespace {

constexpr int kMaxLinkHops = 40;
constexpr const char kTempSuffix[] = ".XXXXXX";

void Fail(IoOperation operation) { SetIoStatus(IoCodeFromErrno(errno, operation)); }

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

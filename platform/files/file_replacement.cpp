// The safe whole-file replacement: the new bytes wait in one fixed buffer; at the finish the name
// is followed to the file it leads to, checked to be the file that was opened, compared with the
// new bytes, and only then replaced through a hidden temporary file and a rename (or, in a folder
// that takes no new file, rewritten in place over a reserved length).
#include "platform/files/file_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files/file_lock.h"
#include "platform/files/replacement_contents.h"
#include "platform/files/system_calls.h"
#include "platform/program/io_status.h"

namespace {

constexpr int kMaxLinkHops = 40;
constexpr const char kTempRandomPart[] = "XXXXXX";
constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

using PathBuffer = std::array<char, kPathBytes>;

bool CopyPath(const char* text, PathBuffer& out) {
  const size_t length = std::strlen(text);
  if (length >= out.size()) return false;
  std::memcpy(out.data(), text, length + 1);
  return true;
}

// Follows symbolic links from `path` to the name that really holds the file, which need not exist
// yet. A relative link counts from the folder of the link itself. `exists` tells whether something
// stands at that name, and `info` is then what it is (the last lstat, which for a name that is no
// link is what a stat would give).
bool FollowLinks(const char* path, PathBuffer& target, struct stat& info, bool& exists) {
  exists = false;
  if (!CopyPath(path, target)) {
    errno = ENAMETOOLONG;
    return false;
  }
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    if (SysStat(target.data(), &info, false) != 0) return errno == ENOENT;
    if (!S_ISLNK(info.st_mode)) {
      exists = true;
      return true;
    }
    PathBuffer link;
    const ssize_t link_length = SysReadLink(target.data(), link.data(), link.size() - 1);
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

// Splits a path into its folder ("." when it has none) and its last name.
void SplitPath(const char* path, PathBuffer& folder, const char*& name) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) {
    CopyPath(".", folder);
    name = path;
    return;
  }
  const size_t length = slash == path ? 1 : static_cast<size_t>(slash - path);
  std::memcpy(folder.data(), path, length);
  folder[length] = '\0';
  name = slash + 1;
}

// "<folder>/.<name>." followed by the random part: hidden, and no user file is called like that.
bool BuildTempPath(const char* target, PathBuffer& temp) {
  PathBuffer folder;
  const char* name = nullptr;
  SplitPath(target, folder, name);
  const int length =
      std::snprintf(temp.data(), temp.size(), "%s/.%s.%s", folder.data(), name, kTempRandomPart);
  if (length < 0 || static_cast<size_t>(length) >= temp.size()) {
    errno = ENAMETOOLONG;
    return false;
  }
  return true;
}

// Writes the new contents from the start of the file; how many bytes went out (-1: the seek failed).
int WriteAllAt(FileHandle& file, const uint8_t* bytes, int size_bytes) {
  if (SysSeek(file.fd, 0) < 0) {
    SetIoStatus(IoCodeFromErrno(errno, IoOperation::Seek));
    return -1;
  }
  return WritePart(file, bytes, size_bytes);
}

// The new file gets the old one's permission bits, or those a plain create would give. Handing
// it to the old owner only works for a privileged user; elsewhere the file is already the user's.
// `new_file` is what the new file is now (its owner is the user's, its group the user's or the
// folder's).
bool TakeOverMode(int fd, const struct stat& new_file, const struct stat* old_file) {
  mode_t mode;
  if (old_file != nullptr) {
    if (old_file->st_uid != new_file.st_uid || old_file->st_gid != new_file.st_gid) {
      if (SysFchown(fd, old_file->st_uid, old_file->st_gid) != 0) {
        // Not ours to give away; the bits below still apply.
      }
    }
    mode = old_file->st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  return SysFchmod(fd, mode) == 0;
}

// Makes the rename itself durable. A folder that cannot be opened, or a file system that cannot
// sync folders, costs only that; the new contents are in place either way.
bool SyncFolderOf(const char* path, int& error_number) {
  PathBuffer folder;
  const char* name = nullptr;
  SplitPath(path, folder, name);
  const int fd = SysOpen(folder.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return true;
  const bool synced = SyncFile(fd) || errno == EINVAL;
  error_number = errno;
  SysClose(fd);
  return synced;
}

// The folder takes no new file but the file may be written: the only way left is to write over it.
// The whole new length is reserved first, so a full disk or a size limit fails before a byte of
// the old file changes. While the new bytes go out the file's length is no whole number of
// records, and that length is flushed before the first new byte, so a rewrite cut short
// by a kill or a crash shows at the next start as bytes past the last whole record, instead of
// loading as a directory with contacts missing or twice. Right after the write the file is cut to
// its new length, and one flush makes both durable.
ReplacementReport RewriteInPlace(FileHandle& current, int64_t old_size_bytes) {
  const int fd = current.fd;
  // One byte past the old length: the old records stay whole and nothing is added to them. A file
  // that grows passes whole numbers of records only as the write's last byte goes out: the system
  // copies a write page by page, and no page boundary below 53,248 bytes is one.
  const int64_t marked_bytes = old_size_bytes + 1;
  if (SysAllocate(fd, std::max<int64_t>(marked_bytes, PendingContents().size_bytes)) != 0) {
    return FailedSystem(ReplacementResult::FailedOldKept, errno, IoOperation::Write);
  }
  if (SysTruncate(fd, marked_bytes) != 0 || !SyncFile(fd)) {
    const int error_number = errno;
    SysTruncate(fd, old_size_bytes);
    return FailedSystem(ReplacementResult::FailedOldKept, error_number, IoOperation::Write);
  }
  errno = 0;
  const int written = WriteAllAt(current, PendingContents().bytes.data(), PendingContents().size_bytes);
  if (written < PendingContents().size_bytes) {
    const int error_number = errno;
    // Nothing of the old contents changed yet: it is whole again once its length is.
    if (written <= 0 && SysTruncate(fd, old_size_bytes) == 0) {
      return Failed(ReplacementResult::FailedOldKept, ReplacementCause::SystemError, error_number);
    }
    return Failed(ReplacementResult::FailedInPlace, ReplacementCause::SystemError, error_number);
  }
  // The new contents are all there: cut to them at once, then one flush makes both durable.
  if (SysTruncate(fd, PendingContents().size_bytes) != 0 || !SyncFile(fd)) {
    return FailedSystem(ReplacementResult::FailedInPlace, errno, IoOperation::Write);
  }
  return {};
}

// The name may lead somewhere else than the file that was opened, and that is never replaced.
ReplacementReport CheckSameFile(const FileHandle& current, const struct stat& old_file) {
  // Not a device, a pipe or someone else's file that the name has come to lead to since.
  if (!S_ISREG(old_file.st_mode) || !current.identity_known || old_file.st_dev != current.device ||
      old_file.st_ino != current.inode) {
    SetIoStatus(kIoAccessDenied);
    return Failed(ReplacementResult::FailedOldKept, ReplacementCause::OtherFile, 0);
  }
  return {};
}

// A file the user may not write is not replaced behind its back, whatever the folder allows;
// permission bits that let nobody write count even for root.
bool MayBeWritten(const char* target, const struct stat& old_file) {
  return (old_file.st_mode & kAnyWriteBit) != 0 && SysMayWrite(target) == 0;
}

// Writes the new contents into the temporary file, gives it the old file's mode, flushes it and
// locks it; 0, or the errno of the step that failed (-1 when a write was only cut short, which has
// no errno). `info` is then what the temporary file is.
int WriteTemporaryFile(FileHandle& temp, const struct stat* old_file, struct stat& info) {
  errno = 0;
  if (!WriteRecord(temp, PendingContents().bytes.data(), PendingContents().size_bytes))
    return errno == 0 ? -1 : errno;
  // Its device and inode become the opened file's; its owner tells whether to hand it over.
  if (SysFstat(temp.fd, &info) != 0) return StepFailed(errno, IoOperation::Write);
  if (!TakeOverMode(temp.fd, info, old_file)) return StepFailed(errno, IoOperation::Create);
  if (!SyncFile(temp.fd)) return StepFailed(errno, IoOperation::Write);
  // The lock goes with the file: the new file is locked before anyone can open it by its name.
  LockWholeFile(temp.fd);
  return 0;
}

// Renames the flushed temporary file over the target, then `current` is the new file, and the
// rename is made durable.
ReplacementReport Commit(FileHandle& current, FileHandle& temp, const char* temp_path, const char* target,
                         const struct stat& info) {
  if (SysRename(temp_path, target) != 0) {
    const int error_number = StepFailed(errno, IoOperation::Create);
    SysClose(temp.fd);
    SysUnlink(temp_path);
    return Failed(ReplacementResult::FailedOldKept, ReplacementCause::SystemError, error_number);
  }
  // The old file is gone from its name: a failing close of it loses nothing, so it sets no code.
  if (current.is_open) SysClose(current.fd);
  current = OpenHandle(temp.fd, info);
  int error_number = 0;
  if (!SyncFolderOf(target, error_number)) {
    return FailedSystem(ReplacementResult::ReplacedNotFlushed, error_number, IoOperation::Write);
  }
  return {};
}

ReplacementReport ReplaceThroughTemporaryFile(FileHandle& current, const char* target, int temp_fd,
                                              const char* temp_path, const struct stat* old_file) {
  FileHandle temp;
  temp.fd = temp_fd;
  temp.is_open = true;
  struct stat info;
  const int failure = WriteTemporaryFile(temp, old_file, info);
  if (failure != 0) {
    SysClose(temp_fd);
    SysUnlink(temp_path);
    return Failed(ReplacementResult::FailedOldKept, ReplacementCause::SystemError, failure < 0 ? 0 : failure);
  }
  return Commit(current, temp, temp_path, target, info);
}

// The folder refused the temporary file: the file itself is rewritten, once it is open again on
// the same file and locked.
ReplacementReport RewriteOpenedFile(FileHandle& current, const char* target, const struct stat& old_file) {
  if (!current.is_open) {
    OpenFile(current, target);
    if (!current.is_open || current.inode != old_file.st_ino ||
        LockWholeFile(current.fd) == FileLock::InUse) {
      return FailedToCreate(current, kIoAccessDenied, ReplacementCause::OtherFile, 0);
    }
  }
  ReplacementReport report = RewriteInPlace(current, old_file.st_size);
  report.in_place = true;
  return report;
}

}  // namespace

ReplacementReport FinishReplacement(FileReplacement& replacement, FileHandle& current) {
  assert(replacement.current == &current && "finish the replacement on the handle it began with");
  if (replacement.overflowed) {
    SetIoStatus(kIoRecordNotWritten);
    return Failed(ReplacementResult::FailedOldKept, ReplacementCause::TooLarge, 0);
  }
  // The name is resolved now, right before the checks, and its last lstat is the old file's stat.
  struct stat old_file;
  bool target_exists = false;
  if (!FollowLinks(replacement.path, replacement.target_path, old_file, target_exists)) {
    return FailedToCreate(current, errno);
  }
  const char* target = replacement.target_path.data();
  if (target_exists) {
    const ReplacementReport same = CheckSameFile(current, old_file);
    if (ReplacementFailed(same)) return same;
    if (HoldsPendingBytes(current, old_file.st_size)) return {ReplacementResult::Unchanged};
    if (!MayBeWritten(target, old_file)) {
      return FailedToCreate(current, kIoAccessDenied, ReplacementCause::NotWritable, EACCES);
    }
  }
  PathBuffer temp_path;
  if (!BuildTempPath(target, temp_path)) return FailedToCreate(current, errno);
  const int temp_fd = SysMakeTemp(temp_path.data());
  if (temp_fd >= 0) {
    return ReplaceThroughTemporaryFile(current, target, temp_fd, temp_path.data(),
                                       target_exists ? &old_file : nullptr);
  }
  if (IsAccessDenied(errno) && target_exists) return RewriteOpenedFile(current, target, old_file);
  return FailedToCreate(current, errno);
}

void RemoveLeftoverReplacements(const char* path) {
  PathBuffer target;
  struct stat info;
  bool exists = false;
  if (!FollowLinks(path, target, info, exists)) return;
  PathBuffer folder;
  const char* name = nullptr;
  SplitPath(target.data(), folder, name);
  char prefix[NAME_MAX + 3];
  const int prefix_length = std::snprintf(prefix, sizeof prefix, ".%s.", name);
  if (prefix_length < 0 || static_cast<size_t>(prefix_length) >= sizeof prefix) return;
  const int folder_fd = SysOpen(folder.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (folder_fd < 0) return;
  alignas(dirent64) char entries[4096];
  for (;;) {
    const ssize_t got = SysListFolder(folder_fd, entries, sizeof entries);
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const dirent64* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      const size_t length = std::strlen(entry->d_name);
      if (length != static_cast<size_t>(prefix_length) + sizeof kTempRandomPart - 1) continue;
      if (std::strncmp(entry->d_name, prefix, static_cast<size_t>(prefix_length)) != 0) continue;
      struct stat info;
      if (SysFstatAt(folder_fd, entry->d_name, &info) == 0 && S_ISREG(info.st_mode) &&
          info.st_uid == geteuid()) {
        SysUnlinkAt(folder_fd, entry->d_name);
      }
    }
  }
  SysClose(folder_fd);
}

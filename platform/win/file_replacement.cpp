// The safe whole-file replacement on Windows. The new contents go to a hidden file beside the old
// one, which is written, flushed and locked; then the old file is closed (its lock goes with it)
// and the new one moved over its name with MoveFileExW, which replaces a file only once no one
// holds it open, and is on the disk when it returns. The new file keeps its handle and its lock
// all the while, so the one-instance rule holds from the move on. Between the close and the move
// the old file is unlocked: another instance starting just then may open it, and then the move
// fails, the old file is opened and locked again when it can be, and the failure is said. A name
// held open a moment by someone else (a virus scanner, an indexer) is tried again a few times.
// Windows names lead to no links the program follows, and a folder that takes no new file is
// never written over in place: the save then fails and the old file stays as it was.
#include "platform/files/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/file_lock.h"
#include "platform/files/replacement_contents.h"
#include "platform/files/system_calls.h"
#include "platform/program/io_status.h"
#include "platform/win/win_system_calls.h"

namespace {

constexpr const char kTempRandomPart[] = "XXXXXX";
constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr int kMoveTries = 10;
constexpr int kMovePauseMs = 50;
constexpr int kMaxLeftovers = 64;

using PathBuffer = std::array<char, kPathBytes>;

// The folder part of a full path, with its last separator.
size_t FolderLength(const char* path) {
  const char* slash = std::strrchr(path, '\\');
  const char* forward = std::strrchr(path, '/');
  if (slash == nullptr || (forward != nullptr && forward > slash)) slash = forward;
  return slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
}

// "<folder>\.<name>." and the random part (or `random_part`): no user file is called like that.
bool BuildTempPath(const char* target, const char* random_part, PathBuffer& temp) {
  const size_t folder_length = FolderLength(target);
  const int length = std::snprintf(temp.data(), temp.size(), "%.*s.%s.%s", static_cast<int>(folder_length),
                                   target, target + folder_length, random_part);
  if (length < 0 || static_cast<size_t>(length) >= temp.size()) {
    errno = ENAMETOOLONG;
    return false;
  }
  return true;
}

// Whether the name leads to the file `current` was opened on: a file opened by the name tells its
// volume and index.
bool NameLeadsTo(const FileHandle& current, const char* target) {
  if (!current.identity_known) return false;
  const int fd = SysOpen(target, O_RDONLY, 0);
  if (fd < 0) return false;
  uint64_t volume = 0;
  uint64_t index = 0;
  const bool same =
      SysFileIdentity(fd, volume, index) == 0 && volume == current.device && index == current.inode;
  SysClose(fd);
  return same;
}

// Writes the new contents into the temporary file, gives it the old file's read-only mark (and
// takes the hidden one away), flushes it and locks it; 0 or the errno of the failed step (-1: a
// write only cut short).
int WriteTemporaryFile(FileHandle& temp, const struct stat* old_file) {
  ReplacementContents& pending = PendingContents();
  errno = 0;
  if (!WriteRecord(temp, pending.bytes.data(), pending.size_bytes)) return errno == 0 ? -1 : errno;
  if (SysFchmod(temp.fd, old_file != nullptr ? old_file->st_mode : 0666) != 0) {
    return StepFailed(errno, IoOperation::Create);
  }
  if (!SyncFile(temp.fd)) return StepFailed(errno, IoOperation::Write);
  LockWholeFile(temp.fd);
  return 0;
}

// A name someone else holds open a moment is tried again; one held for longer fails the save.
int MoveOver(const char* temp_path, const char* target) {
  for (int tries = 1;; ++tries) {
    if (SysRename(temp_path, target) == 0) return 0;
    if (errno != EACCES || tries == kMoveTries) return errno;
    Sleep(kMovePauseMs);
  }
}

// The move failed with the old file closed: it is opened again on the same file and locked, or
// stays closed (and the records after give 103) when that is not possible.
void ReopenOldFile(FileHandle& current, const char* target) {
  const FileHandle closed = current;
  const int before = PendingIoStatus();
  const IoSource before_source = PendingIoSource();
  OpenFile(current, target);
  SetIoStatus(before, before_source);
  if (!current.is_open) return;
  if (current.device != closed.device || current.inode != closed.inode ||
      LockWholeFile(current.fd) != FileLock::Taken) {
    SysClose(current.fd);
    current.fd = -1;
    current.is_open = false;
  }
}

ReplacementReport ReplaceThroughTemporaryFile(FileHandle& current, const char* target, int temp_fd,
                                              const char* temp_path, const struct stat* old_file) {
  FileHandle temp;
  temp.fd = temp_fd;
  temp.is_open = true;
  const int failure = WriteTemporaryFile(temp, old_file);
  if (failure != 0) {
    SysClose(temp_fd);
    SysUnlink(temp_path);
    return Failed(ReplacementResult::FailedOldKept, ReplacementCause::SystemError, failure < 0 ? 0 : failure);
  }
  if (current.is_open) {
    SysClose(current.fd);
    current.is_open = false;
    current.fd = -1;
  }
  const int move_error = MoveOver(temp_path, target);
  if (move_error != 0) {
    StepFailed(move_error, IoOperation::Create);
    SysClose(temp_fd);
    SysUnlink(temp_path);
    if (old_file != nullptr) ReopenOldFile(current, target);
    return Failed(ReplacementResult::FailedOldKept, ReplacementCause::SystemError, move_error);
  }
  struct stat info = {};
  current = OpenHandle(temp_fd, info);
  return {};
}

}  // namespace

ReplacementReport FinishReplacement(FileReplacement& replacement, FileHandle& current) {
  if (replacement.overflowed) {
    SetIoStatus(kIoRecordNotWritten);
    return Failed(ReplacementResult::FailedOldKept, ReplacementCause::TooLarge, 0);
  }
  // Full paths: the move is of one name onto another in the same folder, whatever the current one.
  if (SysFullPath(replacement.path, replacement.target_path.data(), kPathBytes) != 0) {
    return FailedToCreate(current, errno);
  }
  const char* target = replacement.target_path.data();
  struct stat old_file = {};
  const bool target_exists = SysStat(target, &old_file, false) == 0;
  if (!target_exists && errno != ENOENT) return FailedToCreate(current, errno);
  if (target_exists) {
    if (!S_ISREG(old_file.st_mode) || !NameLeadsTo(current, target)) {
      SetIoStatus(kIoAccessDenied);
      return Failed(ReplacementResult::FailedOldKept, ReplacementCause::OtherFile, 0);
    }
    if (HoldsPendingBytes(current, old_file.st_size)) return {ReplacementResult::Unchanged};
    if ((old_file.st_mode & kAnyWriteBit) == 0 || SysMayWrite(target) != 0) {
      return FailedToCreate(current, kIoAccessDenied, ReplacementCause::NotWritable, EACCES);
    }
  }
  PathBuffer temp_path;
  if (!BuildTempPath(target, kTempRandomPart, temp_path)) return FailedToCreate(current, errno);
  const int temp_fd = SysMakeTemp(temp_path.data());
  if (temp_fd < 0) return FailedToCreate(current, errno);
  return ReplaceThroughTemporaryFile(current, target, temp_fd, temp_path.data(),
                                     target_exists ? &old_file : nullptr);
}

void RemoveLeftoverReplacements(const char* path) {
  PathBuffer target;
  if (SysFullPath(path, target.data(), kPathBytes) != 0) return;
  PathBuffer pattern;
  if (!BuildTempPath(target.data(), "*", pattern)) return;
  FoundFileName found[kMaxLeftovers];
  const int count = SysFindFiles(pattern.data(), found, kMaxLeftovers);
  const size_t folder_length = FolderLength(target.data());
  const size_t wanted_length = std::strlen(target.data() + folder_length) + 2 + sizeof kTempRandomPart - 1;
  for (int i = 0; i < count; ++i) {
    if (std::strlen(found[i].name) != wanted_length) continue;
    PathBuffer leftover;
    const int length = std::snprintf(leftover.data(), leftover.size(), "%.*s%s",
                                     static_cast<int>(folder_length), target.data(), found[i].name);
    if (length > 0 && static_cast<size_t>(length) < leftover.size()) SysUnlink(leftover.data());
  }
}

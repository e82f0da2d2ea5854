// The gate on the Win32 file API: the same calls, fault injection and call log as the POSIX gate,
// with C-library descriptors over Win32 handles so that the file services above stay as they are.
// Every file is opened with sharing for reading, writing and deletion (another program may open it
// and the safe save may replace it while it is open); the lock is one byte far past any data, so
// that reads of the data by others stay open. A failed call sets errno from the Win32 error.
#include "platform/files/system_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <io.h>
#include <limits.h>
#include <windows.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/files/fault_injection.h"
#include "platform/win/win_system_calls.h"

namespace {

constexpr std::array<const char*, kSystemCallKinds> kNames = {"CreateFileW",
                                                              "CreateFileW (new)",
                                                              "ReadFile",
                                                              "WriteFile",
                                                              "SetFilePointerEx",
                                                              "GetFileInformationByHandle",
                                                              "FlushFileBuffers",
                                                              "SetFileInformationByHandle (allocation)",
                                                              "SetFileInformationByHandle (end of file)",
                                                              "SetFileAttributesW",
                                                              "MoveFileExW",
                                                              "CloseHandle",
                                                              "WriteFile (device)",
                                                              "GetFileAttributesExW",
                                                              "readlink",
                                                              "chown",
                                                              "GetFileAttributesW",
                                                              "DeleteFileW",
                                                              "FindFirstFileW",
                                                              "fstatat",
                                                              "unlinkat",
                                                              "LockFileEx",
                                                              "fcntl flags",
                                                              "device wait",
                                                              "device control",
                                                              "input wait",
                                                              "input read",
                                                              "CreateDirectoryW",
                                                              "LockFileEx (folder)",
                                                              "GetFullPathNameW"};

// The lock's byte: far past any data file, so locking it never stands in the way of a read.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;
constexpr DWORD kLockOffsetLow = 0xFFFFFFFE;
constexpr int kWaitSliceMs = 2;

// The folder locks held, each with the folder's descriptor it goes with.
struct FolderLock {
  int fd = -1;
  HANDLE mutex = nullptr;
};
FolderLock folder_locks[8];

int ErrnoFromWin32(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CURRENT_DIRECTORY:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
      return EFBIG;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_NOT_READY:
    case ERROR_NOT_SUPPORTED:
      return ENXIO;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    default:
      return EIO;
  }
}

template <typename Result>
Result FailWithLastError(Result failure) {
  errno = ErrnoFromWin32(GetLastError());
  return failure;
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// A UTF-8 path as Windows takes it; the POSIX null device is NUL.
bool WidePath(const char* path, wchar_t* out, int capacity) {
  if (std::strcmp(path, "/dev/null") == 0) path = "NUL";
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, out, capacity) > 0) return true;
  errno = GetLastError() == ERROR_INSUFFICIENT_BUFFER ? ENAMETOOLONG : ENOENT;
  return false;
}

DWORD Disposition(int flags) {
  if ((flags & O_CREAT) != 0 && (flags & O_EXCL) != 0) return CREATE_NEW;
  if ((flags & O_CREAT) != 0) return (flags & O_TRUNC) != 0 ? CREATE_ALWAYS : OPEN_ALWAYS;
  return (flags & O_TRUNC) != 0 ? TRUNCATE_EXISTING : OPEN_EXISTING;
}

DWORD Access(int flags) {
  if ((flags & O_DIRECTORY) != 0) return GENERIC_READ;
  switch (flags & (O_RDONLY | O_WRONLY | O_RDWR)) {
    case O_WRONLY:
      return GENERIC_WRITE;
    case O_RDWR:
      return GENERIC_READ | GENERIC_WRITE;
    default:
      return GENERIC_READ;
  }
}

// Opens `path` as CreateFileW does and hands out a C-library descriptor owning the handle.
int OpenDescriptor(const char* path, DWORD access, DWORD disposition, DWORD attributes, int flags) {
  wchar_t wide[MAX_PATH * 8];
  if (!WidePath(path, wide, static_cast<int>(sizeof wide / sizeof wide[0]))) return -1;
  const HANDLE handle = CreateFileW(wide, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, disposition, attributes, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // Windows refuses a folder opened as a file as it refuses a file it may not open; POSIX says which.
    const DWORD error = GetLastError();
    const DWORD found = GetFileAttributesW(wide);
    const bool folder = found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY) != 0;
    errno = error == ERROR_ACCESS_DENIED && folder ? EISDIR : ErrnoFromWin32(error);
    return -1;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), (flags & O_RDONLY) | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
}

ssize_t ReadHandle(HANDLE handle, void* bytes, size_t count, OVERLAPPED* at) {
  DWORD got = 0;
  if (ReadFile(handle, bytes, static_cast<DWORD>(count), &got, at)) return static_cast<ssize_t>(got);
  const DWORD error = GetLastError();
  // The end of a pipe or of the file is the end of the input, as read gives it.
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
  errno = ErrnoFromWin32(error);
  return -1;
}

ssize_t WriteHandle(HANDLE handle, const void* bytes, size_t count) {
  DWORD put = 0;
  if (WriteFile(handle, bytes, static_cast<DWORD>(count), &put, nullptr)) return static_cast<ssize_t>(put);
  return FailWithLastError<ssize_t>(-1);
}

// A file time (100 ns steps since 1601) in seconds since 1970.
time_t UnixSecondsOf(const FILETIME& time) {
  constexpr uint64_t kStepsPerSecond = 10000000;
  constexpr uint64_t kSecondsFrom1601To1970 = 11644473600;
  const uint64_t steps = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return static_cast<time_t>(steps / kStepsPerSecond) - static_cast<time_t>(kSecondsFrom1601To1970);
}

void FillStat(const BY_HANDLE_FILE_INFORMATION& facts, struct stat* info) {
  *info = {};
  const bool folder = (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const bool read_only = (facts.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  info->st_mode = static_cast<mode_t>((folder ? S_IFDIR : S_IFREG) | (read_only ? 0444 : 0666));
  info->st_size = static_cast<off_t>((static_cast<uint64_t>(facts.nFileSizeHigh) << 32) | facts.nFileSizeLow);
  info->st_dev = facts.dwVolumeSerialNumber;
  info->st_ino = static_cast<ino_t>(facts.nFileIndexLow);
  info->st_nlink = static_cast<short>(facts.nNumberOfLinks);
  info->st_mtime = UnixSecondsOf(facts.ftLastWriteTime);
}

int StatHandle(HANDLE handle, struct stat* info) {
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  *info = {};
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK: {
      BY_HANDLE_FILE_INFORMATION facts;
      if (GetFileInformationByHandle(handle, &facts)) {
        FillStat(facts, info);
        return 0;
      }
      // A standard handle redirected from some files answers only for its size.
      LARGE_INTEGER size;
      if (!GetFileSizeEx(handle, &size)) return FailWithLastError(-1);
      info->st_mode = S_IFREG | 0666;
      info->st_size = static_cast<off_t>(size.QuadPart);
      return 0;
    }
    case FILE_TYPE_PIPE:
      info->st_mode = S_IFIFO | 0666;
      return 0;
    case FILE_TYPE_CHAR:
      info->st_mode = S_IFCHR | 0666;
      return 0;
    default:
      if (GetLastError() != NO_ERROR) return FailWithLastError(-1);
      info->st_mode = S_IFCHR | 0666;
      return 0;
  }
}

// What a wait would find on `fd` now: readable, writable, ended or not a descriptor.
short ReadyEvents(const pollfd& wait) {
  const HANDLE handle = HandleOf(wait.fd);
  if (handle == INVALID_HANDLE_VALUE) return POLLNVAL;
  if (GetFileType(handle) != FILE_TYPE_PIPE) return static_cast<short>(wait.events & (POLLIN | POLLOUT));
  short events = static_cast<short>(wait.events & POLLOUT);
  DWORD waiting = 0;
  if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &waiting, nullptr)) {
    // A pipe whose writer has gone has ended; one that cannot be looked into (wine's pipes from
    // outside) is left to the read, which waits.
    if (GetLastError() == ERROR_BROKEN_PIPE) return static_cast<short>(events | POLLHUP);
    return static_cast<short>(wait.events & (POLLIN | POLLOUT));
  }
  if (waiting > 0) events = static_cast<short>(events | (wait.events & POLLIN));
  return events;
}

// poll for files, pipes and consoles: a file is always ready, a pipe when it holds bytes or has
// ended. Windows has no such wait on anonymous pipes, so this looks again every few milliseconds.
int WaitForReady(pollfd* waits, int count, int timeout_ms) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    int ready = 0;
    for (int i = 0; i < count; ++i) {
      waits[i].revents = waits[i].fd < 0 ? 0 : ReadyEvents(waits[i]);
      if (waits[i].revents != 0) ++ready;
    }
    if (ready > 0 || (timeout_ms >= 0 && GetTickCount64() >= deadline)) return ready;
    Sleep(kWaitSliceMs);
  }
}

// GetFullPathNameW of a UTF-8 name, in UTF-8.
int FullPathOf(const char* path, char* out, int capacity) {
  wchar_t wide[MAX_PATH * 8];
  wchar_t full[MAX_PATH * 8];
  if (!WidePath(path, wide, static_cast<int>(sizeof wide / sizeof wide[0]))) return -1;
  const DWORD length =
      GetFullPathNameW(wide, static_cast<DWORD>(sizeof full / sizeof full[0]), full, nullptr);
  if (length == 0) return FailWithLastError(-1);
  if (length >= sizeof full / sizeof full[0] ||
      WideCharToMultiByte(CP_UTF8, 0, full, -1, out, capacity, nullptr, nullptr) <= 0) {
    errno = ENAMETOOLONG;
    return -1;
  }
  return 0;
}

// The folder's own path from its handle, a backslash and `name`.
bool PathInFolder(int folder_fd, const char* name, wchar_t* out, DWORD capacity) {
  const DWORD length = GetFinalPathNameByHandleW(HandleOf(folder_fd), out, capacity, FILE_NAME_NORMALIZED);
  if (length == 0) return FailWithLastError(false);
  if (length + 2 >= capacity) {
    errno = ENAMETOOLONG;
    return false;
  }
  out[length] = L'\\';
  return WidePath(name, out + length + 1, static_cast<int>(capacity - length - 1));
}

int StatName(const wchar_t* wide, struct stat* info);

}  // namespace

const char* SystemCallName(SystemCall call) { return kNames[static_cast<size_t>(call)]; }

// Interrupted calls do not happen on Windows: nothing below is ever repeated.
int SysOpen(const char* path, int flags, mode_t) {
  if (EnterSystemCall(SystemCall::Open) == Gate::Fail) return -1;
  const DWORD attributes = (flags & O_DIRECTORY) != 0 ? FILE_FLAG_BACKUP_SEMANTICS : FILE_ATTRIBUTE_NORMAL;
  return OpenDescriptor(path, Access(flags), Disposition(flags), attributes, flags);
}

// A new hidden file: the six X become letters and digits from a counter and the clock.
int SysMakeTemp(char* path_template) {
  const size_t length = std::strlen(path_template);
  constexpr size_t kRandomBytes = 6;
  if (length < kRandomBytes) {
    errno = EINVAL;
    return -1;
  }
  if (EnterSystemCall(SystemCall::MakeTemp) == Gate::Fail) return -1;
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static unsigned counter = 0;
  char* random_part = path_template + length - kRandomBytes;
  for (int tries = 0; tries < 100; ++tries) {
    unsigned long long seed = GetTickCount64() * 2654435761ULL + GetCurrentProcessId() * 40503ULL + ++counter;
    for (size_t i = 0; i < kRandomBytes; ++i) {
      random_part[i] = kLetters[seed % 36];
      seed /= 36;
    }
    const int fd = OpenDescriptor(path_template, GENERIC_READ | GENERIC_WRITE, CREATE_NEW,
                                  FILE_ATTRIBUTE_HIDDEN, O_RDWR);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

ssize_t SysRead(int fd, void* bytes, size_t count) {
  const Gate gate = EnterSystemCall(SystemCall::Read);
  if (gate == Gate::Fail) return -1;
  return ReadHandle(HandleOf(fd), bytes, Shortened(gate, count), nullptr);
}

// As pread: the file's own position is where it was before.
ssize_t SysReadAt(int fd, void* bytes, size_t count, off_t offset) {
  const Gate gate = EnterSystemCall(SystemCall::Read);
  if (gate == Gate::Fail) return -1;
  const HANDLE handle = HandleOf(fd);
  LARGE_INTEGER position = {};
  const LARGE_INTEGER none = {};
  if (!SetFilePointerEx(handle, none, &position, FILE_CURRENT)) return FailWithLastError<ssize_t>(-1);
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFF);
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  const ssize_t got = ReadHandle(handle, bytes, Shortened(gate, count), &at);
  SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
  return got;
}

ssize_t SysWrite(int fd, const void* bytes, size_t count) {
  const Gate gate = EnterSystemCall(SystemCall::Write);
  if (gate == Gate::Fail) return -1;
  return WriteHandle(HandleOf(fd), bytes, Shortened(gate, count));
}

off_t SysSeek(int fd, off_t offset) {
  if (EnterSystemCall(SystemCall::Seek) == Gate::Fail) return -1;
  LARGE_INTEGER to = {};
  to.QuadPart = offset;
  LARGE_INTEGER at = {};
  if (!SetFilePointerEx(HandleOf(fd), to, &at, FILE_BEGIN)) return FailWithLastError<off_t>(-1);
  return static_cast<off_t>(at.QuadPart);
}

int SysFstat(int fd, struct stat* info) {
  if (EnterSystemCall(SystemCall::Stat) == Gate::Fail) return -1;
  return StatHandle(HandleOf(fd), info);
}

// Windows names no links the program follows: a name is looked at as it is.
int SysStat(const char* path, struct stat* info, bool) {
  if (EnterSystemCall(SystemCall::LinkStat) == Gate::Fail) return -1;
  wchar_t wide[MAX_PATH * 8];
  if (!WidePath(path, wide, static_cast<int>(sizeof wide / sizeof wide[0]))) return -1;
  return StatName(wide, info);
}

namespace {

int StatName(const wchar_t* wide, struct stat* info) {
  WIN32_FILE_ATTRIBUTE_DATA facts;
  if (!GetFileAttributesExW(wide, GetFileExInfoStandard, &facts)) return FailWithLastError(-1);
  BY_HANDLE_FILE_INFORMATION by_handle = {};
  by_handle.dwFileAttributes = facts.dwFileAttributes;
  by_handle.nFileSizeHigh = facts.nFileSizeHigh;
  by_handle.nFileSizeLow = facts.nFileSizeLow;
  by_handle.ftLastWriteTime = facts.ftLastWriteTime;
  FillStat(by_handle, info);
  return 0;
}

}  // namespace

// As SysStat, of the name in the folder: Windows looks names up by path only.
int SysFstatAt(int folder_fd, const char* name, struct stat* info) {
  if (EnterSystemCall(SystemCall::StatAt) == Gate::Fail) return -1;
  wchar_t wide[MAX_PATH * 8];
  if (!PathInFolder(folder_fd, name, wide, sizeof wide / sizeof wide[0])) return -1;
  return StatName(wide, info);
}

ssize_t SysReadLink(const char*, char*, size_t) {
  if (EnterSystemCall(SystemCall::ReadLink) == Gate::Fail) return -1;
  errno = EINVAL;  // not a link
  return -1;
}

// A folder is not flushed on Windows (its handle is read-only, and FlushFileBuffers refuses it): the
// renames in it are written through already.
int SysFsync(int fd) {
  if (EnterSystemCall(SystemCall::Sync) == Gate::Fail) return -1;
  const HANDLE handle = HandleOf(fd);
  BY_HANDLE_FILE_INFORMATION facts;
  if (GetFileInformationByHandle(handle, &facts) &&
      (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return 0;
  }
  return FlushFileBuffers(handle) ? 0 : FailWithLastError(-1);
}

int SysAllocate(int fd, off_t length_bytes) {
  if (EnterSystemCall(SystemCall::Allocate) == Gate::Fail) return -1;
  if (length_bytes <= 0) return 0;
  FILE_ALLOCATION_INFO reserved = {};
  reserved.AllocationSize.QuadPart = length_bytes;
  if (SetFileInformationByHandle(HandleOf(fd), FileAllocationInfo, &reserved, sizeof reserved)) return 0;
  // A file system that cannot reserve space is let through; the write then finds out.
  return GetLastError() == ERROR_INVALID_PARAMETER || GetLastError() == ERROR_NOT_SUPPORTED
             ? 0
             : FailWithLastError(-1);
}

int SysTruncate(int fd, off_t length_bytes) {
  if (EnterSystemCall(SystemCall::Truncate) == Gate::Fail) return -1;
  FILE_END_OF_FILE_INFO end = {};
  end.EndOfFile.QuadPart = length_bytes;
  return SetFileInformationByHandle(HandleOf(fd), FileEndOfFileInfo, &end, sizeof end)
             ? 0
             : FailWithLastError(-1);
}

// Windows keeps one permission of its own on a file, read-only, which the safe save carries over.
int SysFchmod(int fd, mode_t mode) {
  if (EnterSystemCall(SystemCall::Chmod) == Gate::Fail) return -1;
  FILE_BASIC_INFO basic = {};
  if (!GetFileInformationByHandleEx(HandleOf(fd), FileBasicInfo, &basic, sizeof basic)) {
    return FailWithLastError(-1);
  }
  const DWORD read_only = (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ? FILE_ATTRIBUTE_READONLY : 0;
  DWORD attributes = (basic.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)) | read_only;
  if (attributes == basic.FileAttributes) return 0;
  basic.FileAttributes = attributes;
  return SetFileInformationByHandle(HandleOf(fd), FileBasicInfo, &basic, sizeof basic)
             ? 0
             : FailWithLastError(-1);
}

// Windows files have no owner numbers to hand over.
int SysFchown(int, uid_t, gid_t) { return EnterSystemCall(SystemCall::Chown) == Gate::Fail ? -1 : 0; }

int SysMayWrite(const char* path) {
  if (EnterSystemCall(SystemCall::Access) == Gate::Fail) return -1;
  wchar_t wide[MAX_PATH * 8];
  if (!WidePath(path, wide, static_cast<int>(sizeof wide / sizeof wide[0]))) return -1;
  const DWORD attributes = GetFileAttributesW(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES) return FailWithLastError(-1);
  if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) return 0;
  errno = EACCES;
  return -1;
}

// MoveFileExW replaces the target only once no one holds it open; the move is on the disk when
// the call returns.
int SysRename(const char* from, const char* to) {
  if (EnterSystemCall(SystemCall::Rename) == Gate::Fail) return -1;
  wchar_t wide_from[MAX_PATH * 8];
  wchar_t wide_to[MAX_PATH * 8];
  if (!WidePath(from, wide_from, static_cast<int>(sizeof wide_from / sizeof wide_from[0])) ||
      !WidePath(to, wide_to, static_cast<int>(sizeof wide_to / sizeof wide_to[0]))) {
    return -1;
  }
  return MoveFileExW(wide_from, wide_to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : FailWithLastError(-1);
}

int SysUnlink(const char* path) {
  if (EnterSystemCall(SystemCall::Unlink) == Gate::Fail) return -1;
  wchar_t wide[MAX_PATH * 8];
  if (!WidePath(path, wide, static_cast<int>(sizeof wide / sizeof wide[0]))) return -1;
  return DeleteFileW(wide) ? 0 : FailWithLastError(-1);
}

int SysMakeFolder(const char* path, mode_t) {
  if (EnterSystemCall(SystemCall::MakeFolder) == Gate::Fail) return -1;
  wchar_t wide[MAX_PATH * 8];
  if (!WidePath(path, wide, static_cast<int>(sizeof wide / sizeof wide[0]))) return -1;
  return CreateDirectoryW(wide, nullptr) ? 0 : FailWithLastError(-1);
}

// Windows removes by name only: the name is joined to the folder's own path, from its handle.
int SysUnlinkAt(int folder_fd, const char* name) {
  if (EnterSystemCall(SystemCall::UnlinkAt) == Gate::Fail) return -1;
  wchar_t wide[MAX_PATH * 8];
  if (!PathInFolder(folder_fd, name, wide, sizeof wide / sizeof wide[0])) return -1;
  return DeleteFileW(wide) ? 0 : FailWithLastError(-1);
}

// The folder's next entries as getdents64 gives them, from the handle's own listing
// (FileIdBothDirectoryInfo goes on where the last call stopped). The listing is asked for half of
// the caller's room: an entry written as UTF-8 is never more than half again as long as Windows's.
ssize_t SysListFolder(int folder_fd, void* buffer, size_t capacity) {
  if (EnterSystemCall(SystemCall::ListFolder) == Gate::Fail) return -1;
  alignas(8) static char listing[4096];
  const DWORD asked = static_cast<DWORD>(capacity / 2 < sizeof listing ? capacity / 2 : sizeof listing);
  if (!GetFileInformationByHandleEx(HandleOf(folder_fd), FileIdBothDirectoryInfo, listing, asked)) {
    return GetLastError() == ERROR_NO_MORE_FILES ? 0 : FailWithLastError<ssize_t>(-1);
  }
  char* out = static_cast<char*>(buffer);
  size_t used = 0;
  for (size_t at = 0;;) {
    const auto* found = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(listing + at);
    auto* entry = reinterpret_cast<dirent64*>(out + used);
    const size_t name_offset = offsetof(dirent64, d_name);
    const int name_bytes = WideCharToMultiByte(
        CP_UTF8, 0, found->FileName, static_cast<int>(found->FileNameLength / 2), entry->d_name,
        static_cast<int>(capacity - used - name_offset - 1), nullptr, nullptr);
    if (name_bytes > 0) {
      entry->d_name[name_bytes] = '\0';
      entry->d_ino = static_cast<uint64_t>(found->FileId.QuadPart);
      entry->d_off = 0;
      entry->d_type = (found->FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? DT_DIR : DT_REG;
      entry->d_reclen = static_cast<unsigned short>((name_offset + name_bytes + 1 + 7) & ~size_t{7});
      used += entry->d_reclen;
    }
    if (found->NextEntryOffset == 0) break;
    at += found->NextEntryOffset;
  }
  return static_cast<ssize_t>(used);
}

int SysClose(int fd) {
  for (FolderLock& lock : folder_locks) {
    if (lock.fd != fd) continue;
    CloseHandle(lock.mutex);
    lock = {};
  }
  const Gate gate = EnterSystemCall(SystemCall::Close);
  return CloseResult(gate, _close(fd));
}

// Windows refuses a second lock of the same byte through the same handle; taking it again is
// harmless here as on POSIX, so a refusal is tried once more after letting go of the handle's own.
int SysLockWhole(int fd) {
  if (EnterSystemCall(SystemCall::Lock) == Gate::Fail) return -1;
  const HANDLE handle = HandleOf(fd);
  for (int tries = 0; tries < 2; ++tries) {
    OVERLAPPED at = {};
    at.Offset = kLockOffsetLow;
    at.OffsetHigh = kLockOffsetHigh;
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return 0;
    const DWORD error = GetLastError();
    if (error != ERROR_LOCK_VIOLATION || tries > 0 || !UnlockFileEx(handle, 0, 1, 0, &at)) {
      errno = error == ERROR_LOCK_VIOLATION ? EAGAIN : ErrnoFromWin32(error);
      return -1;
    }
  }
  return -1;
}

// Windows locks byte ranges of files only, never of a folder, so the folder's lock is a named
// object of this session for the folder: the first to make it holds the lock, and it goes when the
// last handle on it is closed (with the folder's descriptor, or when the process ends, however it
// ends). The name is a hash of the folder's full path as the file system spells it, in capitals,
// as Windows compares names without case.
int SysLockFolder(int fd) {
  if (EnterSystemCall(SystemCall::FolderLock) == Gate::Fail) return -1;
  wchar_t path[MAX_PATH * 8];
  const DWORD length =
      GetFinalPathNameByHandleW(HandleOf(fd), path, sizeof path / sizeof path[0], FILE_NAME_NORMALIZED);
  if (length == 0 || length >= sizeof path / sizeof path[0]) return FailWithLastError(-1);
  CharUpperBuffW(path, length);
  uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (DWORD i = 0; i < length; ++i) hash = (hash ^ path[i]) * 1099511628211u;
  wchar_t name[64];
  swprintf(name, sizeof name / sizeof name[0], L"Local\\peoplex-folder-lock-%016llx",
           static_cast<unsigned long long>(hash));
  FolderLock* free_slot = nullptr;
  for (FolderLock& lock : folder_locks) {
    if (lock.fd == fd) return 0;  // taken already through this descriptor, as flock allows
    if (lock.fd < 0 && free_slot == nullptr) free_slot = &lock;
  }
  if (free_slot == nullptr) {
    errno = ENOLCK;
    return -1;
  }
  const HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
  if (mutex == nullptr) return FailWithLastError(-1);
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    errno = EWOULDBLOCK;
    return -1;
  }
  *free_slot = {fd, mutex};
  return 0;
}

// A real path on Windows is the full path (GetFullPathNameW): the current folder and drive put in
// front, "." and ".." taken out, the case kept as given and no link or junction followed, with
// forward slashes, which Windows takes as well and the callers split names at. Unlike realpath, a
// name that does not exist is found too, as long as its folder exists.
int SysRealPath(const char* path, char* out) {
  if (EnterSystemCall(SystemCall::RealPath) == Gate::Fail) return -1;
  if (FullPathOf(path, out, PATH_MAX) != 0) return -1;
  for (char* c = out; *c != '\0'; ++c) {
    if (*c == '\\') *c = '/';
  }
  return 0;
}

// Windows has no creation mask: a new file takes its folder's inherited permissions, and the only
// permission the gate sets itself is read-only. Nothing is masked.
mode_t SysFileCreationMask() { return 0; }

// The C library's stat keeps whole seconds only, which the gate's stats fill from the last write.
int64_t StatModifiedNs(const struct stat& info) { return static_cast<int64_t>(info.st_mtime) * 1000000000; }

// Handles on files and pipes here are never set to not wait.
int SysSetBlocking(int, bool) { return EnterSystemCall(SystemCall::SetFlags) == Gate::Fail ? -1 : 0; }

ssize_t SysDeviceWrite(int fd, const void* bytes, size_t count) {
  const Gate gate = EnterSystemCall(SystemCall::DeviceWrite);
  if (gate == Gate::Fail) return -1;
  return WriteHandle(HandleOf(fd), bytes, Shortened(gate, count));
}

int SysDeviceWait(pollfd* waits, int count, int timeout_ms) {
  if (EnterSystemCall(SystemCall::DeviceWait) == Gate::Fail) return -1;
  return WaitForReady(waits, count, timeout_ms);
}

// No terminal line or printer port is set up on Windows.
int SysDeviceControl(int, unsigned long, int) {
  if (EnterSystemCall(SystemCall::DeviceControl) == Gate::Fail) return -1;
  errno = ENOTTY;
  return -1;
}

int SysSetTerminalRaw(int) {
  if (EnterSystemCall(SystemCall::DeviceControl) == Gate::Fail) return -1;
  errno = ENOTTY;
  return -1;
}

int SysInputWait(pollfd* waits, int count, int timeout_ms) {
  if (EnterSystemCall(SystemCall::InputWait) == Gate::Fail) return -1;
  return WaitForReady(waits, count, timeout_ms);
}

ssize_t SysInputRead(int fd, void* bytes, size_t count) {
  if (EnterSystemCall(SystemCall::InputRead) == Gate::Fail) return -1;
  return ReadHandle(HandleOf(fd), bytes, count, nullptr);
}

// ---- Windows's own calls ----

int SysFileIdentity(int fd, uint64_t& volume_serial, uint64_t& file_index) {
  if (EnterSystemCall(SystemCall::Stat) == Gate::Fail) return -1;
  BY_HANDLE_FILE_INFORMATION facts;
  if (!GetFileInformationByHandle(HandleOf(fd), &facts)) return FailWithLastError(-1);
  volume_serial = facts.dwVolumeSerialNumber;
  file_index = (static_cast<uint64_t>(facts.nFileIndexHigh) << 32) | facts.nFileIndexLow;
  return 0;
}

int SysFullPath(const char* path, char* out, int capacity) {
  if (EnterSystemCall(SystemCall::LinkStat) == Gate::Fail) return -1;
  return FullPathOf(path, out, capacity);
}

int SysFindFiles(const char* pattern, FoundFileName* names, int capacity) {
  if (EnterSystemCall(SystemCall::ListFolder) == Gate::Fail) return -1;
  wchar_t wide[MAX_PATH * 8];
  if (!WidePath(pattern, wide, static_cast<int>(sizeof wide / sizeof wide[0]))) return -1;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(wide, &found);
  if (search == INVALID_HANDLE_VALUE)
    return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : FailWithLastError(-1);
  int count = 0;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    if (WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, names[count].name, sizeof names[count].name,
                            nullptr, nullptr) > 0) {
      ++count;
    }
  } while (count < capacity && FindNextFileW(search, &found));
  FindClose(search);
  return count;
}

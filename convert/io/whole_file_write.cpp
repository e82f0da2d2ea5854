// The whole-or-nothing write of an output file. Every call that can fail passes the platform's
// gate of system calls, so the fault-injection tests reach each of them.
#include "convert/io/whole_file_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "convert/io/folder_names.h"
#include "platform/files/system_calls.h"

namespace {

constexpr std::string_view kTemporaryMark = ".peoplex-";
constexpr size_t kRandomCharacters = 6;  // mkstemp's XXXXXX

// The part of a file's name its temporary name begins with, cut to fit NAME_MAX.
std::string_view NamePart(std::string_view name) {
  return name.substr(0, std::min(name.size(), NAME_MAX - 1 - kTemporaryMark.size() - kRandomCharacters));
}

// The template of a temporary name beside `path` ("folder/.NAME.peoplex-XXXXXX"), with the folder
// and the name.
std::string TemporaryTemplate(const std::string& path, std::string& folder, std::string& name) {
  const size_t slash = path.rfind('/');
  folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "/." + std::string(NamePart(name)) + std::string(kTemporaryMark) + "XXXXXX";
}

bool IsRandomCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// What killed writes of the file left, owned by this user; another write of the same name may be
// under way: it then fails at its rename, saying so, and the file stays whole.
void RemoveLeftoverWrites(const std::string& folder, const std::string& name) {
  const int folder_fd = SysOpen(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (folder_fd < 0) return;
  std::vector<std::string> names;
  FolderNames(folder_fd, names);
  for (const std::string& entry : names) {
    struct stat info;
    if (IsTemporaryName(entry, name) && SysFstatAt(folder_fd, entry.c_str(), &info) == 0 &&
        S_ISREG(info.st_mode) && info.st_uid == geteuid())
      SysUnlinkAt(folder_fd, entry.c_str());
  }
  SysClose(folder_fd);
}

// A close reports an error only after the descriptor is gone; an interrupted one closed all the
// same.
bool Closed(int fd) { return SysClose(fd) == 0 || errno == EINTR; }

std::string SystemReason(int error_number) {
  return error_number == 0 ? "a write was cut short" : std::strerror(error_number);
}

// False with errno set (0 for a write that moved nothing) when not every byte went out.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = SysWrite(fd, bytes.data(), bytes.size());
    if (put <= 0) {
      if (put == 0) errno = 0;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

bool FlushAndClose(int fd) {
  const bool flushed = SysFsync(fd) == 0;
  const int flush_error = errno;
  const bool closed = Closed(fd);
  if (!flushed) errno = flush_error;
  return flushed && closed;
}

// A pipe, a terminal or a device takes the bytes as they come; there is no file to replace.
bool WriteStraight(const std::string& path, std::string_view bytes, std::string& error) {
  const int fd = SysOpen(path.c_str(), O_WRONLY | O_CLOEXEC, 0);
  if (fd < 0 || !WriteAll(fd, bytes)) {
    error = "cannot write " + path + ": " + SystemReason(errno);
    if (fd >= 0) SysClose(fd);
    return false;
  }
  if (!Closed(fd)) {
    error = "cannot write " + path + ": " + SystemReason(errno);
    return false;
  }
  return true;
}

// The umask's, but the owner may always read and write what was made for them (a system whose
// umask masks everything, as a browser's may, would otherwise make a file nobody can open).
mode_t NewFileMode() { return (0666 & ~SysFileCreationMask()) | 0600; }

}  // namespace

bool IsTemporaryName(std::string_view name, std::string_view of_name) {
  const size_t tail = kTemporaryMark.size() + kRandomCharacters;
  if (name.size() < 1 + tail + 1 || name[0] != '.') return false;
  const std::string_view random = name.substr(name.size() - kRandomCharacters);
  if (name.substr(name.size() - tail, kTemporaryMark.size()) != kTemporaryMark ||
      !std::all_of(random.begin(), random.end(), IsRandomCharacter))
    return false;
  return of_name.empty() || name.substr(1, name.size() - 1 - tail) == NamePart(of_name);
}

bool CanMakeFileBeside(const std::string& path, std::string& error) {
  std::string folder;
  std::string name;
  std::string temp = TemporaryTemplate(path, folder, name);
  const int fd = SysMakeTemp(temp.data());
  if (fd < 0) {
    error = "cannot write " + path + ": " + SystemReason(errno) + "; nothing was written";
    return false;
  }
  SysClose(fd);
  SysUnlink(temp.c_str());
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first;
  struct stat second;
  return SysStat(a.c_str(), &first, true) == 0 && SysStat(b.c_str(), &second, true) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error) {
  struct stat old_file;
  const bool exists = SysStat(path.c_str(), &old_file, true) == 0;
  if (exists && !S_ISREG(old_file.st_mode)) {
    if (S_ISDIR(old_file.st_mode)) {
      error = "cannot write " + path + ": it is a folder";
      return false;
    }
    return WriteStraight(path, bytes, error);
  }
  std::string target = path;
  if (exists) {
    char real[PATH_MAX];
    if (SysRealPath(path.c_str(), real) == 0) target = real;
  }
  std::string folder;
  std::string name;
  std::string temp = TemporaryTemplate(target, folder, name);
  RemoveLeftoverWrites(folder, name);
  const int fd = SysMakeTemp(temp.data());
  if (fd < 0) {
    error = "cannot write " + path + ": " + SystemReason(errno) + "; nothing was written";
    return false;
  }
  const mode_t mode = exists ? (old_file.st_mode & 07777) : NewFileMode();
  const bool written = WriteAll(fd, bytes) && SysFchmod(fd, mode) == 0;
  const int write_error = errno;
  const bool flushed = FlushAndClose(fd);
  const int failure = written ? errno : write_error;
  if (!written || !flushed || SysRename(temp.c_str(), target.c_str()) != 0) {
    const int reason = written && flushed ? errno : failure;
    SysUnlink(temp.c_str());
    error = "cannot write " + path + ": " + SystemReason(reason) + "; " +
            (exists ? "it is as it was" : "nothing was written");
    return false;
  }
  // As for the data file: a folder that cannot be opened, or a file system that cannot flush
  // folders, costs only the durability of the rename; the new file is in place either way.
  const int folder_fd = SysOpen(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (folder_fd >= 0 && !FlushAndClose(folder_fd) && errno != EINVAL) {
    error = "cannot flush the folder of " + path + ": " + SystemReason(errno) +
            "; the new file is in place but may not survive a power loss";
    return false;
  }
  return true;
}

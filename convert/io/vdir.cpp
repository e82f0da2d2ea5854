// The vdir on the file system, through the platform's gate for system calls. Cards are written
// by WriteWholeFile, as vdirsyncer writes its own (a temporary file and a rename in the folder),
// so that vdirsyncer, which notices a change by the file's inode and time, always sees a
// rewritten card as changed.
#include "convert/io/vdir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "convert/io/folder_names.h"
#include "convert/io/whole_file_write.h"
#include "platform/files/system_calls.h"

namespace {

// Lists, reads and removes the card files of one folder, and makes that folder when needed. A
// listing first collects names through an open descriptor, sweeping leftover temporary files on
// the way, then reads the cards by path in sorted order. Trouble with the folder fails the whole
// call, whereas trouble with one card is recorded in its entry. Messages take their cause from
// errno, so they must be built before another call can change it.
std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

bool EndsWith(const std::string& text, const char* end) {
  const size_t size = std::strlen(end);
  return text.size() >= size && text.compare(text.size() - size, size, end) == 0;
}

// A removal changes the folder, not the file, so it is the folder that has to be flushed for the
// removal to survive a power loss.
bool FlushFolder(const std::string& folder) {
  const int fd = SysOpen(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool flushed = SysFsync(fd) == 0;
  SysClose(fd);
  return flushed;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool ReadVdir(const std::string& folder, std::vector<VdirFile>& files, std::string& error) {
  files.clear();
  const int folder_fd = SysOpen(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (folder_fd < 0) {
    error = SystemError("cannot read the folder " + folder);
    return false;
  }
  std::vector<std::string> all_names;
  const bool listed = FolderNames(folder_fd, all_names);
  // Kept because the sweep and the close below make system calls that may change errno; it is put
  // back before the message is built.
  const int list_errno = errno;
  std::vector<std::string> names;
  for (const std::string& name : all_names) {
    struct stat info;
    // Tested before the check for hidden names, as temporary names begin with a dot too. Removal
    // is limited to regular files owned by the effective user, so another user's write in a shared
    // folder is left alone.
    if (IsTemporaryName(name)) {
      if (SysFstatAt(folder_fd, name.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
          info.st_uid == geteuid())
        SysUnlinkAt(folder_fd, name.c_str());
    } else if (name[0] != '.' && EndsWith(name, ".vcf")) {
      names.push_back(name);
    }
  }
  SysClose(folder_fd);
  if (!listed) {
    errno = list_errno;
    error = SystemError("cannot read the folder " + folder);
    return false;
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    VdirFile file{name, {}, {}, {}};
    int error_number = 0;
    const FileRead read = ReadRegularFile(folder + "/" + name, file.bytes, error_number, &file.stamp);
    if (read == FileRead::Missing) continue;  // deleted since the folder was listed
    // The unreadable card still enters the list with its error, so a caller can tell it from one
    // that was deleted.
    if (read != FileRead::Read) file.error = FileReadFailure(read, error_number);
    files.push_back(std::move(file));
  }
  return true;
}

bool MakeVdir(const std::string& folder, std::string& error) {
  // Unlike MakeFolderFor, this makes one level: a missing parent is an error.
  if (SysMakeFolder(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = SystemError("cannot make the folder " + folder);
    return false;
  }
  // EEXIST does not say what exists, so a plain file of that name is caught here; a link to a
  // folder passes.
  struct stat info;
  if (SysStat(folder.c_str(), &info, true) != 0 || !S_ISDIR(info.st_mode)) {
    error = folder + " is not a folder";
    return false;
  }
  return true;
}

bool RemoveFile(const std::string& path, std::string& error) {
  if (SysUnlink(path.c_str()) != 0 && errno != ENOENT) {
    error = SystemError("cannot remove " + path);
    return false;
  }
  // The result is dropped: the file is already gone, and a failed flush costs only the certainty
  // that it stays gone after a power loss.
  FlushFolder(FolderOf(path));
  return true;
}

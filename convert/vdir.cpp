// The vdir on the file system: a directory read with readdir, each card written as vdirsyncer
// writes its own (a temporary file and a rename in the folder), so that vdirsyncer, which notices
// a change by the file's inode and time, always sees a rewritten card as changed.
#include "convert/vdir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// ReadVdir recognizes by this prefix what WriteFileWhole may leave behind, so both must use the
// same one.
constexpr const char kTemporaryPrefix[] = ".peoplex-write-";

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

bool EndsWith(const std::string& text, const char* end) {
  const size_t size = std::strlen(end);
  return text.size() >= size && text.compare(text.size() - size, size, end) == 0;
}

// A rename or removal changes the folder, not the file, so it needs an fsync of its own to last
// through a crash.
bool FlushFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool flushed = fsync(fd) == 0;
  close(fd);
  return flushed;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than asked, so each round goes on from `done`; an interrupted
    // call is simply repeated.
    const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // "a.vcf" gives ".", "/a.vcf" gives "/", and "/p/a.vcf" gives "/p".
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool ReadVdir(const std::string& folder, std::vector<VdirFile>& files, std::string& error) {
  files.clear();
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    error = SystemError("cannot read the folder " + folder);
    return false;
  }
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // This has to come before the dot test, which would pass over the leftover and let it stay.
    if (name.rfind(kTemporaryPrefix, 0) == 0) {
      unlink((folder + "/" + name).c_str());
      continue;
    }
    if (name[0] == '.' || !EndsWith(name, ".vcf")) continue;
    names.push_back(name);
  }
  closedir(dir);
  // readdir promises no order; sorting makes the result the same for the same names.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    struct stat info;
    // An entry that has vanished since the listing, or a folder named like a card, is passed over,
    // whereas a file that can't be opened ends the whole read.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      error = SystemError("cannot read " + path);
      return false;
    }
    files.push_back({name, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}});
    if (in.bad()) {
      error = "cannot read " + path;
      return false;
    }
  }
  return true;
}

bool MakeVdir(const std::string& folder, std::string& error) {
  // EEXIST is also what an ordinary file of that name gives, hence the stat below. The parent
  // folder must already exist.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = SystemError("cannot make the folder " + folder);
    return false;
  }
  struct stat info;
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    error = folder + " is not a folder";
    return false;
  }
  return true;
}

bool WriteFileWhole(const std::string& path, const std::string& bytes, std::string& error) {
  const std::string folder = FolderOf(path);
  // The temporary file shares the target's folder because rename can't cross file systems.
  // mkostemp replaces the Xs in place, so `temporary` then holds the real name.
  std::string temporary = folder + "/" + kTemporaryPrefix + "XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    error = SystemError("cannot write in " + folder);
    return false;
  }
  struct stat old_info;
  // mkostemp creates the file with mode 0600; a card being replaced passes on its own mode.
  if (stat(path.c_str(), &old_info) == 0) fchmod(fd, old_info.st_mode & 07777);
  // The bytes are flushed before the rename, so that after a crash the name doesn't lead to
  // incomplete content.
  const bool written = WriteAll(fd, bytes) && fsync(fd) == 0;
  // close may change errno, so the write's error is saved. close stands first in the condition to
  // run after a failed write too.
  const int write_errno = errno;
  if (close(fd) != 0 || !written) {
    errno = written ? errno : write_errno;
    error = SystemError("cannot write " + path);
    unlink(temporary.c_str());
    return false;
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    error = SystemError("cannot write " + path);
    unlink(temporary.c_str());
    return false;
  }
  // The new bytes are already in place here, so this failure doesn't mean the old card remains.
  if (!FlushFolder(folder)) {
    error = SystemError("cannot flush the folder " + folder);
    return false;
  }
  return true;
}

bool RemoveFile(const std::string& path, std::string& error) {
  // A file that is already gone counts as removed.
  if (unlink(path.c_str()) != 0 && errno != ENOENT) {
    error = SystemError("cannot remove " + path);
    return false;
  }
  FlushFolder(FolderOf(path));
  return true;
}

// The data folder rule of the installed launcher and the folder's creation, one level at a time,
// private to the user like the data it holds.
#include "convert/io/data_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files/system_calls.h"
#include "store/data_file.h"

namespace {

// Works out the default data file path from the environment and creates the folders that lead to a
// given file. An unset variable and an empty one both come back from this helper as an empty
// string, so one empty() test settles each fallback. The path lookup touches no file system; the
// folder creation takes whatever path its caller hands it.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

std::string DefaultDataFilePath() {
  std::string folder = Environment("PEOPLEX_DIR");
  if (folder.empty()) {
    std::string data_home = Environment("XDG_DATA_HOME");
    if (data_home.empty()) {
      const std::string home = Environment("HOME");
      if (home.empty()) return {};
      data_home = home + "/.local/share";
    }
    // PEOPLEX_DIR is used as it stands, while the fallbacks get "/peoplex" appended: with just
    // HOME=/home/u set, the result is /home/u/.local/share/peoplex/peoplex.dat.
    folder = data_home + "/peoplex";
  }
  return folder + "/" + kDataFileName;
}

bool MakeFolderFor(const std::string& file_path, std::string& error) {
  const size_t last_slash = file_path.rfind('/');
  if (last_slash == std::string::npos || last_slash == 0) return true;
  const std::string folder = file_path.substr(0, last_slash);
  // For "/a/b/f" the folder is "/a/b": starting at 1 skips the root slash, the first step is "/a",
  // then find gives npos, substr yields the whole "/a/b", and the loop ends after making it.
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string step = folder.substr(0, slash);
    if (SysMakeFolder(step.c_str(), 0700) != 0 && errno != EEXIST) {
      error = "cannot make the folder " + step + ": " + std::strerror(errno);
      return false;
    }
    if (slash == std::string::npos) break;
  }
  // EEXIST is also the answer when a plain file has the name, so the last step must still prove to
  // be a folder.
  struct stat info;
  if (SysStat(folder.c_str(), &info, true) != 0 || !S_ISDIR(info.st_mode)) {
    error = folder + " is not a folder";
    return false;
  }
  return true;
}

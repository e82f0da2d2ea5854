// Scratch folders for the file tests: made under /tmp, removed with everything in them.
#include "tests/support/scratch_folder.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

std::string MakeScratchFolder(std::string_view purpose) {
  std::string pattern = "/tmp/peoplex-" + std::string(purpose) + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return "";
  return pattern;
}

ScratchFolder::ScratchFolder() {
  char previous[PATH_MAX];
  if (getcwd(previous, sizeof previous) == nullptr) throw std::runtime_error("getcwd failed");
  previous_ = previous;
  path_ = MakeScratchFolder("test");
  if (path_.empty()) throw std::runtime_error("cannot make a scratch folder");
  if (chdir(path_.c_str()) != 0) throw std::runtime_error("chdir to the scratch folder failed");
}

ScratchFolder::~ScratchFolder() {
  if (chdir(previous_.c_str()) != 0) {
    // Nothing sensible to do in a destructor; the next test starts from its own folder anyway.
  }
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

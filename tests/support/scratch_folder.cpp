// Scratch folders and whole-file helpers for the file tests.
#include "tests/support/scratch_folder.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void PutFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> FolderEntries(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Test helpers for code that works on files in the current directory: a fresh folder to work in,
// whole-file reads and writes. Nothing here knows the program's file formats.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The one way tests make a scratch folder: a new empty folder /tmp/peoplex-PURPOSE-XXXXXX. Returns
// its path, or an empty string when it cannot be made. Whoever makes it removes it.
std::string MakeScratchFolder(std::string_view purpose);

// Creates an empty folder under /tmp and makes it the current directory; the destructor goes
// back to the previous directory and removes the folder with everything in it.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

std::vector<uint8_t> FileBytes(const std::string& path);
void PutFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// Names in a folder, sorted, without "." and "..".
std::vector<std::string> FolderEntries(const std::string& path);

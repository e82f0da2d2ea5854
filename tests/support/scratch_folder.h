// Scratch folders for tests: a fresh folder to work in, made current or not. The files in it are
// read and written with files.h.
#pragma once

#include <string>
#include <string_view>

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

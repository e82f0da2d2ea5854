// Rewriting a file whole without ever leaving it half-written: the new contents go to a temporary
// file next to the real one (next to a link's target, so that a link stays a link), which is
// flushed, given the old permission bits and renamed over it. Only when the folder refuses new
// files but the file itself is writable is it rewritten in place. Failures set IoStatus.
#pragma once

#include <array>
#include <climits>
#include <cstdint>

#include "platform/file.h"

struct FileReplacement {
  FileHandle file;  // where the new contents are written
  bool in_place = false;
  bool write_failed = false;
  int64_t written_bytes = 0;
  std::array<char, PATH_MAX> target_path{};
  std::array<char, PATH_MAX> temp_path{};
};

// Starts replacing the contents of `path`. `current` is the handle open on the old file (or
// closed); it stays open on the old file unless the new one cannot be made, in which case it is
// closed and the code set, so that the writes that follow fail with 103.
void BeginReplacement(FileReplacement& replacement, FileHandle& current, const char* path);
// Appends the next part of the new contents.
void WriteReplacement(FileReplacement& replacement, const uint8_t* bytes, int size_bytes);
// Puts the new contents in place and leaves `current` open on them. After any failure the old
// file is as it was, the temporary file is gone and the code stays set.
void FinishReplacement(FileReplacement& replacement, FileHandle& current);

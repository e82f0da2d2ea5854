// Rewriting a file whole without ever leaving it half-written: the new contents are gathered in
// memory, then go to a hidden temporary file next to the real one (next to a link's target, so that
// a link stays a link), which is flushed, given the old permission bits and renamed over it. Only
// when the folder refuses new files but the file itself is writable is it rewritten in place, and
// then only after its whole new length is reserved. Only the file that was opened is replaced.
// Failures set IoStatus; the report says what the old file holds afterwards.
#pragma once

#include <array>
#include <cstdint>

#include "platform/files/file.h"
#include "platform/program/program.h"

// The most a replacement holds: 300 records of 104 bytes fit with room to spare.
constexpr int kMaxReplacementBytes = 32768;

struct FileReplacement {
  FileHandle* current = nullptr;
  // The name given to BeginReplacement; it must stay valid until the finish, which follows it.
  const char* path = nullptr;
  bool overflowed = false;
  // The name that really holds the file, found at the finish (filled in there).
  std::array<char, kPathBytes> target_path;
};

enum class ReplacementResult {
  Replaced,
  Unchanged,           // the file already held exactly these bytes; nothing was written
  FailedOldKept,       // nothing on disk changed
  FailedInPlace,       // the in-place rewrite failed after it began: the file may be incomplete
  ReplacedNotFlushed,  // the new file is in place but its folder could not be flushed
};
enum class ReplacementCause { None, SystemError, OtherFile, NotWritable, TooLarge };
struct ReplacementReport {
  ReplacementResult result = ReplacementResult::Replaced;
  ReplacementCause cause = ReplacementCause::None;
  int error_number = 0;  // for SystemError
};
bool ReplacementFailed(const ReplacementReport& report);
// The cause in a few words, for a line on standard error.
const char* ReplacementCauseText(const ReplacementReport& report);

// Starts replacing the contents of `path` (kept until the finish, which follows its links);
// `current` is the handle opened on the old file (or closed). Only one replacement is under way at
// a time.
void BeginReplacement(FileReplacement& replacement, FileHandle& current, const char* path);
// Appends the next part of the new contents.
void WriteReplacement(FileReplacement& replacement, const uint8_t* bytes, int size_bytes);
// Puts the new contents in place with one write and leaves `current` open on them. If the name no
// longer leads to the file `current` was opened on, nothing is replaced and the code is 5. If the
// new file cannot be made, `current` is closed and the code set (103 once contents were written to
// it, as every later record operation on a closed file gives). After any other failure the old
// file is as it was, `current` stays open on it, no temporary file is left and the code stays set.
ReplacementReport FinishReplacement(FileReplacement& replacement, FileHandle& current);

// Removes the temporary files that replacements of `path` left behind when the process was killed
// half-way. Call it only while holding the file's lock, so that no other replacement is under way.
void RemoveLeftoverReplacements(const char* path);

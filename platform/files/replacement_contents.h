// What the safe replacement (file_replacement.h) does alike on every system: its reports, the new
// contents waiting in one fixed buffer, the comparison with the old file's bytes, and the reports
// of failed steps. The steps that differ (the temporary file, the rename, the lock across it) are
// in file_replacement.cpp and its Windows sibling.
#pragma once

#include <array>
#include <cstdint>

#include "platform/files/file.h"
#include "platform/program/io_status.h"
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
  int error_number = 0;   // for SystemError
  bool in_place = false;  // the file was rewritten in place (or that was tried)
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
// ---- For the replacements' own files ----

struct ReplacementContents {
  std::array<uint8_t, kMaxReplacementBytes> bytes{};
  int size_bytes = 0;
  // The old file's bytes, read back to tell whether a save would change anything.
  std::array<uint8_t, kMaxReplacementBytes> old_bytes{};
};
// The contents of the replacement under way.
ReplacementContents& PendingContents();

ReplacementReport Failed(ReplacementResult result, ReplacementCause cause, int error_number);
// Sets the code of the failed operation.
ReplacementReport FailedSystem(ReplacementResult result, int error_number, IoOperation operation);
// The new file cannot be made: the old file stays closed, and so the record writes that follow a
// failed create would all have failed with 103. A lack of descriptors is told as itself instead
// (code 4, the old file still open): that is the cause the user can do something about.
ReplacementReport FailedToCreate(FileHandle& current, int code, ReplacementCause cause, int error_number);
ReplacementReport FailedToCreate(FileHandle& current, int error_number);
// Sets the code for a failed step and hands its errno on.
int StepFailed(int error_number, IoOperation operation);
// True when the file open on `current`, `size_bytes` long, already holds the new contents. A code
// pending from elsewhere (the printer) stays what it was, with its source.
bool HoldsPendingBytes(FileHandle& current, int64_t size_bytes);

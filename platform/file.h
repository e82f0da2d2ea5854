// The file services the data file stands on: open, create, size, seek, whole-record reads and
// writes, close, and the safe replacement of a file's whole contents. Every failure sets IoStatus;
// none of these procedures checks or probes it, that is the caller's business. No devices here.
#pragma once

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>

struct FileHandle {
  int fd = -1;
  bool is_open = false;
};

// Opens an existing regular file for reading and writing. Anything else (a directory, a device, a
// pipe) is refused with code 5, as a file that may not be opened.
void OpenFile(FileHandle& file, const char* path);
// Creates the file, or empties an existing one, and opens it for reading and writing.
void CreateFile(FileHandle& file, const char* path);
// True when something of that name exists, even a dangling link or one that cannot be opened.
bool PathExists(const char* path);
// The file's length in bytes; 0 and code 103 when it is not open.
int64_t FileSizeBytes(FileHandle& file);
// Moves to `offset_bytes` from the start.
void SeekFile(FileHandle& file, int64_t offset_bytes);
// Reads `size_bytes` at the current offset; a short read is code 100. True when all arrived.
bool ReadRecord(FileHandle& file, uint8_t* bytes, int size_bytes);
// Writes `size_bytes` at the current offset; a short write is code 101. True when all went out.
bool WriteRecord(FileHandle& file, const uint8_t* bytes, int size_bytes);
// Closes the file; code 103 when it is not open.
void CloseFile(FileHandle& file);

// Reads at most `capacity` bytes of the file at `path` into `buffer` and sets `size_bytes` to how
// many came. Leaves IoStatus alone: the driver and font loaders, which use it, have their own
// fallbacks. Ask for one byte more than the largest valid file to tell an oversized one.
enum class WholeFileRead { Read, Missing, Unreadable };
WholeFileRead ReadWholeFile(const char* path, uint8_t* buffer, size_t capacity, size_t& size_bytes);

// Rewriting a file whole without ever leaving it half-written: the new contents go to a temporary
// file next to the real one (next to a link's target, so that a link stays a link), which is
// flushed, given the old permission bits and renamed over it. Only when the folder refuses new
// files but the file itself is writable is it rewritten in place.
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

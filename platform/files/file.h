// The file services the data file stands on: open, create, size, seek, whole-record reads and
// writes, close (the safe replacement of a file's whole contents is in file_replacement.h). Every
// failure sets IoStatus; none of these procedures checks or probes it, that is the caller's
// business. No devices here.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

// `device` and `inode` tell which file the handle was opened on; they stay after a close, so that
// a later replacement can still tell whether the name leads to that same file. They are wide
// enough for every system's identity of a file (on Windows the volume's serial number and the
// 64-bit file index).
struct FileHandle {
  int fd = -1;
  bool is_open = false;
  bool identity_known = false;
  uint64_t device = 0;
  uint64_t inode = 0;
};

// The handle of a descriptor open on the file `info` describes: the one place a handle is made
// (file_handle.cpp, whose Windows sibling asks the file itself who it is).
FileHandle OpenHandle(int fd, const struct stat& info);

// Opens an existing regular file for reading and writing. Anything else (a directory, a device, a
// pipe) is refused with code 5, as a file that may not be opened; so is a file whose permission
// bits let nobody write it, even for a user whom the system would let write anyway (root).
void OpenFile(FileHandle& file, const char* path);
// Creates the file, or empties an existing one, and opens it for reading and writing.
void CreateFile(FileHandle& file, const char* path);
// As CreateFile, but an existing file keeps its contents (EmptyFile empties it): a caller that
// must lock the file first empties it only once the lock is its own.
void OpenOrCreateFile(FileHandle& file, const char* path);
void EmptyFile(FileHandle& file);
// True when something of that name exists, even a dangling link or one that cannot be opened.
bool PathExists(const char* path);
// The file's length in bytes; 0 and code 103 when it is not open.
int64_t FileSizeBytes(FileHandle& file);
// Moves to `offset_bytes` from the start.
void SeekFile(FileHandle& file, int64_t offset_bytes);
// Reads `size_bytes` at the current offset; a short read is code 100. True when all arrived.
bool ReadRecord(FileHandle& file, uint8_t* bytes, int size_bytes);
// Reads `size_bytes` from `offset_bytes` on in one call where the system allows; a short read is
// code 100. True when all arrived.
bool ReadFileAt(FileHandle& file, int64_t offset_bytes, uint8_t* bytes, int size_bytes);
// Writes `size_bytes` at the current offset; a short write is code 101. True when all went out.
bool WriteRecord(FileHandle& file, const uint8_t* bytes, int size_bytes);
// As WriteRecord, and returns how many bytes went out before a failure (all of them when none).
int WritePart(FileHandle& file, const uint8_t* bytes, int size_bytes);
// The system's reason for the last failed open, create, read, write or close ("Permission denied",
// "not a regular file"), in words for the user, and the code it gives an open.
const char* LastFileFailure();
int LastFileFailureCode();
// Closes the file; code 103 when it is not open.
void CloseFile(FileHandle& file);
// Flushes a descriptor's contents to the disk. False on failure, with errno set; IoStatus is left
// alone.
bool SyncFile(int fd);

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so that no file the program
// opens later becomes its standard input, output or error. Call it before anything opens a file.
void ReserveStandardDescriptors();

// Reads at most `capacity` bytes of the file at `path` into `buffer` and sets `size_bytes` to how
// many came. Leaves IoStatus alone: the driver and font loaders, which use it, have their own
// fallbacks. Ask for one byte more than the largest valid file to tell an oversized one.
// Missing is only a file that is not there; NotOpened one that could not be opened for another
// reason (too many open files, no memory, no permission), which LastFileFailure names.
enum class WholeFileRead { Read, Missing, NotOpened, Unreadable };
WholeFileRead ReadWholeFile(const char* path, uint8_t* buffer, size_t capacity, size_t& size_bytes);

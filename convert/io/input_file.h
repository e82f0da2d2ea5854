// Reading one input of an import whole, a named file or standard input ("-"), through the gate
// of system calls, so that a read error is told with its cause instead of passing for the end of
// the input.
#pragma once

#include <sys/stat.h>

#include <string>

enum class FileRead { Read, Missing, NotRegular, Failed };

// What a file was when it was read: a write that finds it otherwise knows another program changed
// it meanwhile.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size_bytes = 0;
  int64_t modified_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const struct stat& info);

// The whole file at `path` (links followed), read through the gate. Missing when there is no such
// file; NotRegular, without opening it, for a folder, a FIFO or a device; Failed with
// `error_number` set when it cannot be examined, opened or read to its end.
FileRead ReadRegularFile(const std::string& path, std::string& bytes, int& error_number,
                         FileStamp* stamp = nullptr);

// The text of a read that did not succeed, for messages: "Permission denied", "not a regular file".
std::string FileReadFailure(FileRead result, int error_number);

// False with `error` set ("cannot read NAME: CAUSE") when the input cannot be opened or read to
// its end, standard input closed at start included. A lack of memory throws std::bad_alloc.
bool ReadInputFile(const std::string& name, std::string& bytes, std::string& error);

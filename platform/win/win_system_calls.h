// The Windows gate's own calls, for the Windows siblings of the file services: what a Windows
// file is (its identity), where a name really is (a full path, which the replacement needs), and
// which files a folder holds. They pass the same fault injection as every call of the gate.
#pragma once

#include <cstdint>

// The volume's serial number and the 64-bit file index of the file open on `fd`.
int SysFileIdentity(int fd, uint64_t& volume_serial, uint64_t& file_index);
// The full path of `path` (GetFullPathNameW), in UTF-8.
int SysFullPath(const char* path, char* out, int capacity);

struct FoundFileName {
  char name[260 * 3];
};
// The names of the files (not folders) matching `pattern` (FindFirstFileW: "folder\\.name.*"), at
// most `capacity`; how many were found, or -1.
int SysFindFiles(const char* pattern, FoundFileName* names, int capacity);

// The full path of a name in the current folder, POSIX's way: the folder and a slash.
#include <unistd.h>

#include <cstdio>

#include "platform/program/program.h"

const char* PathInCurrentFolder(const char* name, char* out, int out_size) {
  char folder[kPathBytes];
  if (getcwd(folder, sizeof folder) == nullptr) {
    std::snprintf(out, static_cast<size_t>(out_size), "%s", name);
  } else {
    const bool at_root = folder[0] == '/' && folder[1] == '\0';
    std::snprintf(out, static_cast<size_t>(out_size), "%s/%s", at_root ? "" : folder, name);
  }
  return out;
}

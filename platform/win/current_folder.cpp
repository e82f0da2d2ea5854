// The full path of a name in the current folder, Windows's way: the folder and a backslash (the
// folder of a drive's root already ends with one).
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/program/program.h"

const char* PathInCurrentFolder(const char* name, char* out, int out_size) {
  char folder[kPathBytes];
  if (getcwd(folder, sizeof folder) == nullptr) {
    std::snprintf(out, static_cast<size_t>(out_size), "%s", name);
  } else {
    const size_t length = std::strlen(folder);
    const bool ends_with_separator = length > 0 && (folder[length - 1] == '\\' || folder[length - 1] == '/');
    std::snprintf(out, static_cast<size_t>(out_size), "%s%s%s", folder, ends_with_separator ? "" : "\\",
                  name);
  }
  return out;
}

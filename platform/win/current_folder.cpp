// The full path of a name in the current folder, Windows's way: the folder and a backslash (the
// folder of a drive's root already ends with one). A name with a drive or from a root is whole.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/program/program.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsFullPath(const char* name) {
  const bool has_drive =
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) && name[1] == ':';
  return IsSeparator(name[0]) || has_drive;
}

}  // namespace

const char* PathInCurrentFolder(const char* name, char* out, int out_size) {
  char folder[kPathBytes];
  if (IsFullPath(name) || getcwd(folder, sizeof folder) == nullptr) {
    std::snprintf(out, static_cast<size_t>(out_size), "%s", name);
  } else {
    const size_t length = std::strlen(folder);
    const bool ends_with_separator = length > 0 && IsSeparator(folder[length - 1]);
    std::snprintf(out, static_cast<size_t>(out_size), "%s%s%s", folder, ends_with_separator ? "" : "\\",
                  name);
  }
  return out;
}

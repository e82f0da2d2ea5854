// getdents64 through the gate, one buffer at a time.
#include "convert/io/folder_names.h"

#include <dirent.h>

#include <cstring>

#include "platform/files/system_calls.h"

// Lists an open folder by fetching blocks of raw records and appending their names to what the
// caller's vector already holds. Records vary in length, so d_reclen alone tells where the next
// one starts. A result of 0 is the end of the folder; a negative one also ends the loop but
// returns false.
bool FolderNames(int folder_fd, std::vector<std::string>& names) {
  alignas(dirent64) char entries[4096];
  ssize_t got = 0;
  while ((got = SysListFolder(folder_fd, entries, sizeof entries)) > 0) {
    for (ssize_t at = 0; at < got;) {
      const dirent64* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        names.push_back(entry->d_name);
    }
  }
  return got == 0;
}

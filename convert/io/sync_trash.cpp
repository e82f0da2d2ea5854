// The trash on the file system: its cards are named so that their names sort by time.
#include "convert/io/sync_trash.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "convert/io/folder_names.h"
#include "convert/io/vdir.h"
#include "convert/io/whole_file_write.h"
#include "platform/files/system_calls.h"

// Keeps copies of cards in a folder beside the data file and prunes that folder by age and number.
// Both rules rest on names that begin with a UTC time of fixed width, so sorting the names sorts
// the cards by time and no file needs to be examined. Keeping reports its failures to the caller,
// while pruning drops them silently.
std::string SyncTrashPath(const std::string& data_file) { return FolderOf(data_file) + "/" + kSyncTrashName; }

bool KeepInTrash(const std::string& trash_folder, const std::string& name, std::string_view bytes,
                 std::string& error) {
  // Makes just the last level, so the data file's own folder must exist already.
  if (SysMakeFolder(trash_folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = "cannot make the folder " + trash_folder + ": " + std::strerror(errno);
    return false;
  }
  return WriteWholeFile(trash_folder + "/" + name, bytes, error);
}

void EmptyOldTrash(const std::string& trash_folder) {
  const std::time_t then = std::time(nullptr) - static_cast<std::time_t>(kTrashDays) * 24 * 60 * 60;
  std::tm utc{};
  gmtime_r(&then, &utc);
  char oldest_kept[32];
  std::strftime(oldest_kept, sizeof oldest_kept, "%Y%m%dT%H%M%SZ", &utc);
  const int folder_fd = SysOpen(trash_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (folder_fd < 0) return;
  std::vector<std::string> names;
  FolderNames(folder_fd, names);
  // What a keeping in the trash cut short by a kill left.
  for (const std::string& name : names) {
    if (IsTemporaryName(name)) SysUnlinkAt(folder_fd, name.c_str());
  }
  // Hidden names are dropped before the counting, so they neither use up the limit nor get removed
  // below.
  std::erase_if(names, [](const std::string& name) { return name[0] == '.'; });
  std::sort(names.begin(), names.end());
  // With 103 names, beyond is 3 and the first three, the oldest, go whatever their age. A listing
  // cut short can only lower this count, never condemn one of the newest 100.
  const size_t beyond = names.size() > kMaxTrashCards ? names.size() - kMaxTrashCards : 0;
  for (size_t i = 0; i < names.size(); ++i) {
    // The cutoff is a bare time: a card from that very second has the same beginning but a longer
    // name, compares greater and stays.
    if (i < beyond || names[i] < oldest_kept) SysUnlinkAt(folder_fd, names[i].c_str());
  }
  SysClose(folder_fd);
}

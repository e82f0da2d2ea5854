// The durability of the data file in a page: the file system's fsync does nothing there, so the
// key wait and the end compare the file's bytes with those last made durable and, when they
// differ, wait for the page's synchronisation of the storage. A comparison costs one read of at
// most a few tens of kilobytes from memory.
#include "platform/web/page_storage.h"

#include <fcntl.h>

#include <array>
#include <cstring>

#include "platform/files/system_calls.h"
#include "platform/web/page_calls.h"

namespace {

constexpr const char* kDataFilePath = "peoplex.dat";
// 300 records of 104 bytes and more: a larger file is never equal to the copy, so it is always
// synchronised (the program refuses such a file anyway and does not change it).
constexpr int kCopyBytes = 64 * 1024;

struct StoredCopy {
  std::array<uint8_t, kCopyBytes> bytes{};
  int length = -1;  // -1: no file
  bool complete = true;
};

StoredCopy Stored;
std::array<uint8_t, kCopyBytes> Current{};

// The file's bytes into `out`; the length, -1 when there is no file. `complete` false when the
// file is longer than `out`.
int ReadDataFile(std::array<uint8_t, kCopyBytes>& out, bool& complete) {
  complete = true;
  const int fd = SysOpen(kDataFilePath, O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return -1;
  int length = 0;
  for (;;) {
    const ssize_t got = SysRead(fd, out.data() + length, static_cast<size_t>(kCopyBytes - length));
    if (got <= 0) break;
    length += static_cast<int>(got);
    if (length == kCopyBytes) {
      uint8_t probe;
      complete = SysRead(fd, &probe, 1) <= 0;
      break;
    }
  }
  SysClose(fd);
  return length;
}

}  // namespace

void NoteStoredDataFile() { Stored.length = ReadDataFile(Stored.bytes, Stored.complete); }

void FlushStorageIfChanged() {
  bool complete = true;
  const int length = ReadDataFile(Current, complete);
  const bool same =
      complete && Stored.complete && length == Stored.length &&
      (length <= 0 || std::memcmp(Current.data(), Stored.bytes.data(), static_cast<size_t>(length)) == 0);
  if (same) return;
  if (!PageSynchroniseStorage()) return;  // not durable: tried again at the next key wait
  Stored.length = length;
  Stored.complete = complete;
  if (length > 0) std::memcpy(Stored.bytes.data(), Current.data(), static_cast<size_t>(length));
}

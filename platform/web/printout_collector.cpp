// The printout collector: the bytes after those already offered are read back from the printer's
// file in chunks and passed on to the page, which gathers them into one printout.
#include "platform/web/printout_collector.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/files/system_calls.h"
#include "platform/text/code_page_437.h"
#include "platform/web/page_calls.h"

namespace {

constexpr int kChunkBytes = 4096;
// Every code page 437 byte is at most three bytes of UTF-8.
constexpr int kUtf8ChunkBytes = kChunkBytes * 3;

struct Collector {
  long offered_bytes = 0;
  uint8_t chunk[kChunkBytes] = {};
  char utf8[kUtf8ChunkBytes] = {};
};

Collector State;

}  // namespace

void PreparePagePrinter() { SysMakeFolder("/printer", 0755); }

void OfferPrintout() {
  const int fd = SysOpen(kPagePrinterPath, O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return;
  struct stat info;
  // The channel empties the file when it is opened again: start from its beginning then.
  if (SysFstat(fd, &info) == 0 && info.st_size < State.offered_bytes) State.offered_bytes = 0;
  bool any = false;
  for (;;) {
    const ssize_t got = SysReadAt(fd, State.chunk, kChunkBytes, State.offered_bytes);
    if (got <= 0) break;
    const int used = Utf8FromCp437(State.chunk, static_cast<int>(got), State.utf8, kUtf8ChunkBytes);
    PageAddToPrintout(State.utf8, used);
    State.offered_bytes += got;
    any = true;
  }
  SysClose(fd);
  if (any) PageEndPrintout();
}

// Reserving descriptors 0 to 2: an open of /dev/null takes the lowest free descriptor, which is
// the closed one, as the checks go from 0 upwards.
#include "convert/io/standard_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>

#include "platform/files/system_calls.h"

namespace {

std::array<bool, 3> ClosedAtStart{};

}  // namespace

void ReserveStandardFiles() {
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat info;
    if (SysFstat(fd, &info) == 0 || errno != EBADF) continue;
    ClosedAtStart[static_cast<size_t>(fd)] = true;
    const int opened = SysOpen("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    // Should another descriptor be given, the reservation failed: keep nothing open by mistake.
    if (opened >= 0 && opened != fd) SysClose(opened);
  }
}

bool WasClosedAtStart(StandardFile file) { return ClosedAtStart[static_cast<size_t>(file)]; }

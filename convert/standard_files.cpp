// Reserving descriptors 0 to 2: an open of /dev/null takes the lowest free descriptor, which is
// the closed one, as the checks go from 0 upwards.
#include "convert/standard_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace {

std::array<bool, 3> ClosedAtStart{};

}  // namespace

void ReserveStandardFiles() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    ClosedAtStart[static_cast<size_t>(fd)] = true;
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    // Should another descriptor be given, the reservation failed: keep nothing open by mistake.
    if (opened >= 0 && opened != fd) close(opened);
  }
}

bool WasClosedAtStart(StandardFile file) { return ClosedAtStart[static_cast<size_t>(file)]; }

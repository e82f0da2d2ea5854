// The POSIX wait on descriptors, for the Windows C library, which has none: the Windows gate
// (platform/win/system_calls.cpp) answers it for files, pipes and the signal pipe.
#pragma once

struct pollfd {
  int fd;
  short events;
  short revents;
};
using nfds_t = unsigned long;

#define POLLIN 0x001
#define POLLOUT 0x004
#define POLLERR 0x008
#define POLLHUP 0x010
#define POLLNVAL 0x020

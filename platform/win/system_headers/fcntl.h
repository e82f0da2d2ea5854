// The open flags the file services name that the Windows C library lacks. The Windows gate opens
// every file not inherited by child processes, never as a terminal and never waiting, so these ask
// for nothing more there; O_DIRECTORY names a folder, which the gate opens for its listing.
#pragma once
#pragma GCC system_header

#include_next <fcntl.h>

#define O_CLOEXEC 0
#define O_NOCTTY 0
#define O_NONBLOCK 0
#define O_DIRECTORY 0x200000

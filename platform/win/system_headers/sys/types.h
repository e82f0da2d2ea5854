// The owner types of POSIX files, which the Windows C library lacks: Windows files carry no such
// numbers, and the Windows gate leaves owners alone.
#pragma once
#pragma GCC system_header

#include_next <sys/types.h>

using uid_t = unsigned int;
using gid_t = unsigned int;

// The effective user, which the Windows C library lacks: Windows files carry no owner numbers, so
// the Windows gate's stat gives every file the owner 0, and this user is 0 as well: a file the
// program may see is its user's own. Of the type of the C library's st_uid.
#pragma once
#pragma GCC system_header

#include_next <unistd.h>

inline short geteuid() { return 0; }

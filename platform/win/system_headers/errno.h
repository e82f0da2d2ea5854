// The one errno value the file services name that the Windows C library lacks: Windows reports a
// full quota as a full disk, so this value never comes from the Windows gate.
#pragma once
#pragma GCC system_header

#include_next <errno.h>

#define EDQUOT 2000

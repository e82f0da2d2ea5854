// The folder entry getdents64 hands out, which the Windows C library lacks: the Windows gate's
// folder listing writes its entries in this form, so the folder walks above stay as they are. As on
// Linux, an entry is d_reclen bytes long and its name ends with a zero, however long it is.
#pragma once
#pragma GCC system_header

#include_next <dirent.h>
#include <stdint.h>

struct dirent64 {
  uint64_t d_ino;
  int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[256];
};

#ifndef DT_DIR
#define DT_DIR 4
#define DT_REG 8
#endif

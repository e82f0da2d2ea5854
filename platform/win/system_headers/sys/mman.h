// Windows has no advice on memory use; the framebuffer's request to fill its pages at once asks
// for what Windows does by itself when the pages are first written.
#pragma once

#include <cstddef>

#define MADV_POPULATE_WRITE 23

inline int madvise(void*, size_t, int) { return 0; }

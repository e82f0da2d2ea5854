// The browser's storage keeps files in memory and reserves no space ahead, so the file services'
// reservation of a file's space (kept size) has nothing to do there and succeeds.
#include <sys/types.h>

extern "C" int fallocate(int, int, off_t, off_t) { return 0; }

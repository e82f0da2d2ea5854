// Every file a Windows program of Peoplex opens, and its standard input, output and error, in
// binary mode: the data file, the trace, the keys, the printouts and the converter's vCards and
// CSV are bytes, not text whose line ends the C library would translate. Linked into each program
// as its own object, as nothing calls it: a Windows program has no earlier moment than the first
// constructors, so this runs before the rest.
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>

namespace {

__attribute__((constructor(101))) void TakeEverythingInBinaryFirst() {
  _fmode = _O_BINARY;
  for (int fd = 0; fd <= 2; ++fd) _setmode(fd, _O_BINARY);
}

}  // namespace

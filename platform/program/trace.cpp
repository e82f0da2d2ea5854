// The operation trace: one line per operation, appended to the file PEOPLEX_TRACE names.
#include "platform/program/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

// Differs from the -1 that stands for tracing off or a failed open, so the environment is
// consulted only once.
constexpr int kNotOpened = -2;

struct TraceState {
  int fd = kNotOpened;
};

// A function-local static is ready at its first use, even when that use comes from another file's
// static initialiser.
TraceState& State() {
  static TraceState state;
  return state;
}

int TraceFd() {
  TraceState& state = State();
  if (state.fd == kNotOpened) {
    const char* path = std::getenv("PEOPLEX_TRACE");
    // A failed open is kept as -1 too, so tracing then stays off for the whole run. O_APPEND puts
    // each write at the file's current end, after lines from earlier runs.
    state.fd =
        (path != nullptr && *path != '\0') ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  }
  return state.fd;
}

// Longest line: a short prefix and a quoted text of up to 255 bytes, each byte at most four characters.
constexpr int kLineCapacity = 1400;

// One write may take only part of the line, so the loop goes on from what was taken. On an error
// the rest of the line is dropped silently.
void WriteThrough(const char* line, int length) {
  int written = 0;
  while (written < length) {
    const ssize_t n = write(TraceFd(), line + written, static_cast<size_t>(length - written));
    if (n <= 0) return;
    written += static_cast<int>(n);
  }
}

int FormatPrefix(char* line, const char* format, va_list arguments) {
  const int length = std::vsnprintf(line, kLineCapacity, format, arguments);
  if (length < 0) return 0;
  // vsnprintf returns the length the full text would have had: a 2000-byte text gives 2000, but
  // only 1399 bytes are in the buffer.
  return length < kLineCapacity ? length : kLineCapacity - 1;
}

}  // namespace

bool TraceEnabled() { return TraceFd() >= 0; }

void Trace(const char* format, ...) {
  if (!TraceEnabled()) return;
  char line[kLineCapacity + 1];
  va_list arguments;
  va_start(arguments, format);
  int length = FormatPrefix(line, format, arguments);
  va_end(arguments);
  line[length++] = '\n';
  WriteThrough(line, length);
}

void TraceWithText(std::string_view text, const char* format, ...) {
  if (!TraceEnabled()) return;
  char line[kLineCapacity + 8];
  va_list arguments;
  va_start(arguments, format);
  int length = FormatPrefix(line, format, arguments);
  va_end(arguments);
  static constexpr char kHex[] = "0123456789abcdef";
  line[length++] = ' ';
  line[length++] = '"';
  for (const char c : text) {
    // Stops while a four-character escape still fits below the capacity. A prefix of 1399 bytes
    // leaves length at 1401 here, so no text is added, and the closing quote and line end still
    // fit in the 8 spare bytes.
    if (length > kLineCapacity - 4) break;
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte > 126 || byte == '"' || byte == '\\') {
      line[length++] = '\\';
      line[length++] = 'x';
      line[length++] = kHex[byte >> 4];
      line[length++] = kHex[byte & 15];
    } else {
      line[length++] = static_cast<char>(byte);
    }
  }
  line[length++] = '"';
  line[length++] = '\n';
  WriteThrough(line, length);
}

// The screen's text for a terminal screen reader or a test: with PEOPLEX_SCREEN_TEXT=FILE, each
// key wait appends the screen's lines to FILE, then an empty line. Without it, nothing is done.
#include <fcntl.h>
#include <stdlib.h>

#include "platform/display/screen_text.h"
#include "platform/files/system_calls.h"

namespace {

constexpr int kTextBytes = kScreenTextMaxLines * (kScreenTextLineBytes * 3 + 1) + 2;

struct ScreenTextFile {
  ScreenText text;
  char utf8[kTextBytes] = {};
};

ScreenTextFile State;

}  // namespace

void ScreenTextBeforeKey() {
  static const char* const path = getenv("PEOPLEX_SCREEN_TEXT");
  if (path == nullptr || path[0] == '\0') return;
  ComposeScreenText(State.text);
  int length = ScreenTextUtf8(State.text, State.utf8, kTextBytes - 1);
  State.utf8[length++] = '\n';
  const int fd = SysOpen(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  SysWrite(fd, State.utf8, static_cast<size_t>(length));
  SysClose(fd);
}

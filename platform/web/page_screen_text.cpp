// The screen's text in a page: before each key wait (and as the program ends) the page gets the
// screen's lines, each with the box it covers, so that it can show them to assistive technology
// and know which line a tap is on.
#include <cstdio>

#include "platform/display/screen_text.h"
#include "platform/text/code_page_437.h"
#include "platform/web/page_calls.h"

namespace {

// Per line: four numbers of at most three digits, their spaces, a tab, the text, a line end.
constexpr int kLineHeadBytes = 20;
constexpr int kTextBytes = kScreenTextMaxLines * (kLineHeadBytes + kScreenTextLineBytes * 3 + 1) + 1;

struct PageScreenText {
  ScreenText text;
  char lines[kTextBytes] = {};
};

PageScreenText State;

}  // namespace

void ScreenTextBeforeKey() {
  ComposeScreenText(State.text);
  int used = 0;
  for (int i = 0; i < State.text.count; ++i) {
    const ScreenTextLine& line = State.text.lines[i];
    used += std::snprintf(State.lines + used, static_cast<size_t>(kTextBytes - used), "%d %d %d %d\t",
                          line.left_px, line.top_px, line.right_px, line.bottom_px);
    used += Utf8FromCp437(reinterpret_cast<const uint8_t*>(line.text), line.length, State.lines + used,
                          kTextBytes - 2 - used);
    State.lines[used++] = '\n';
  }
  State.lines[used] = '\0';
  PageShowScreenText(State.lines);
}

// Drawing into the framebuffer as the screens do it: the frame, the main menu, a result screen and
// a list page of 26 rows, a typed line of 35 characters echoed, a screenshot, and the screen's text. A memset
// of the screen is the floor the others are measured against. The headless backend shows nothing.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_contacts.h"
#include "platform/display/framebuffer.h"
#include "platform/display/graphics.h"
#include "platform/display/screen_text.h"
#include "platform/display/screenshot.h"
#include "platform/input/console.h"
#include "store/contact_table.h"
#include "ui/forms.h"
#include "ui/frame.h"
#include "ui/notice.h"

namespace {

// The keys of the line-input benchmark go through the headless backend as a script would give
// them, from a pipe on standard input.
int KeysPipe = -1;

void GiveKeys(const std::string& keys) {
  if (write(KeysPipe, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) std::exit(1);
}

// Graphics started in the folder with the driver and font files, headless, the table full of
// contacts.
void StartGraphics() {
  static bool started = false;
  if (started) return;
  int ends[2];
  if (pipe(ends) != 0 || dup2(ends[0], 0) < 0) std::exit(1);
  KeysPipe = ends[1];
  if (chdir(PEOPLEX_DIST_DIR) != 0 || InitGraph() != 0) {
    std::fprintf(stderr, "graphics did not start in %s\n", PEOPLEX_DIST_DIR);
    std::exit(1);
  }
  FillMadeUpContacts(kMaxContacts);
  for (int p = 1; p <= kMaxContacts; ++p) CopyContact(ContactTable, p, ResultTable, p);
  started = true;
}

// A screen of 26 contact rows as a search or the listing shows it: the frame, the rows and the
// bottom line.
void DrawRowsScreen(RowLayout layout) {
  const bool list = layout == RowLayout::List;
  DrawFrame();
  for (int k = 1; k <= 26; ++k) DrawContactRow(k, ContactAt(list ? ContactTable : ResultTable, k), layout);
  if (list) {
    DrawBottomLine(BottomLine::ListContinues);
  } else {
    DrawBottomLine(BottomLine::ReturnToMainMenu);
  }
}

void MemsetOfTheScreen() { std::memset(Screen().pixels.data(), 0, Screen().pixels.size()); }
void ResultScreenOf26Rows() { DrawRowsScreen(RowLayout::Result); }
void ListPage() { DrawRowsScreen(RowLayout::List); }

// One drawing, again and again.
void BM_Draw(benchmark::State& state, void (*draw)()) {
  StartGraphics();
  for (auto _ : state) {
    draw();
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(BM_Draw, MemsetOfTheScreen, MemsetOfTheScreen);
BENCHMARK_CAPTURE(BM_Draw, DrawFrame, DrawFrame);
BENCHMARK_CAPTURE(BM_Draw, DrawMainMenu, DrawMainMenu);
BENCHMARK_CAPTURE(BM_Draw, ResultScreenOf26Rows, ResultScreenOf26Rows);
BENCHMARK_CAPTURE(BM_Draw, ListPage, ListPage);

// The screen's text a key costs: its lines composed from what was drawn and made UTF-8, as every
// key wait does (natively only with PEOPLEX_SCREEN_TEXT, in a page always).
void BM_ScreenText(benchmark::State& state, void (*draw)()) {
  StartGraphics();
  ClearScreen();
  draw();
  static ScreenText text;
  static char utf8[kScreenTextMaxLines * (kScreenTextLineBytes * 3 + 1) + 1];
  for (auto _ : state) {
    ComposeScreenText(text);
    benchmark::DoNotOptimize(ScreenTextUtf8(text, utf8, sizeof utf8));
  }
}
BENCHMARK_CAPTURE(BM_ScreenText, MainMenu, DrawMainMenu);
BENCHMARK_CAPTURE(BM_ScreenText, ListPage, ListPage);

// A street address typed into its field and ended by Enter: 35 keys taken, each echoed in its cell
// and the screen presented before each key.
void BM_LineInputOf35Characters(benchmark::State& state) {
  StartGraphics();
  const std::string typed = std::string("Dlouha trida 1234, druhe patro vlev").substr(0, 35) + "\r";
  uint8_t line[kLineInputMaxChars];
  for (auto _ : state) {
    GiveKeys(typed);
    MoveCursor(12, 14);
    benchmark::DoNotOptimize(ReadLine(line, 35));
  }
}
BENCHMARK(BM_LineInputOf35Characters);

void BM_ScreenshotOfTheMainMenu(benchmark::State& state) {
  StartGraphics();
  DrawMainMenu();
  const std::string path = std::string(std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp") +
                           "/peoplex-bench-" + std::to_string(getpid()) + ".png";
  for (auto _ : state) benchmark::DoNotOptimize(WritePng(Screen(), path.c_str()));
  std::remove(path.c_str());
}
BENCHMARK(BM_ScreenshotOfTheMainMenu);

}  // namespace

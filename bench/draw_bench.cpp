// Drawing into the framebuffer as the screens do it: the frame, the main menu, a result screen and
// a list page of 26 rows, a typed line of 35 characters echoed, and a screenshot. A memset of the
// screen is the floor the others are measured against. Nothing is shown: the keys come from a
// backend that hands them over from memory and shows nothing.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_contacts.h"
#include "platform/active_backend.h"
#include "platform/console.h"
#include "platform/display_backend.h"
#include "platform/framebuffer.h"
#include "platform/graphics.h"
#include "platform/screenshot.h"
#include "store/contact_table.h"
#include "ui/forms.h"
#include "ui/frame.h"
#include "ui/screen_style.h"

namespace {

// Keys from a string, one at a time as a script gives them; showing costs nothing.
class KeysFromMemory final : public DisplayBackend {
 public:
  bool Open() override { return true; }
  const char* OpenFailure() const override { return ""; }
  void Close() override {}
  void Present(const Framebuffer&) override {}
  InputSource Source() const override { return InputSource::Script; }
  InputEvent NextInput(InputWait, int) override {
    InputEvent event;
    if (next_ < keys_.size()) {
      event.kind = InputEvent::Kind::Key;
      event.key = CharacterKey(static_cast<uint8_t>(keys_[next_++]));
    }
    return event;
  }
  void Give(const std::string& keys) {
    keys_ = keys;
    next_ = 0;
  }

 private:
  std::string keys_;
  size_t next_ = 0;
};

KeysFromMemory Keys;

// Graphics started in the folder with the driver and font files, the table full of contacts.
void StartGraphics() {
  static bool started = false;
  if (started) return;
  if (chdir(PEOPLEX_DIST_DIR) != 0 || (SetDisplayBackend(Keys), InitGraph()) != 0) {
    std::fprintf(stderr, "graphics did not start in %s\n", PEOPLEX_DIST_DIR);
    std::exit(1);
  }
  FillMadeUpContacts(kMaxContacts);
  for (int p = 1; p <= kMaxContacts; ++p) CopyContact(ContactTable, p, ResultTable, p);
  started = true;
}

void BM_MemsetOfTheScreen(benchmark::State& state) {
  StartGraphics();
  for (auto _ : state) {
    std::memset(Screen().pixels.data(), 0, Screen().pixels.size());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemsetOfTheScreen);

void BM_DrawFrame(benchmark::State& state) {
  StartGraphics();
  for (auto _ : state) {
    DrawFrame();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawFrame);

void BM_DrawMainMenu(benchmark::State& state) {
  StartGraphics();
  for (auto _ : state) {
    DrawMainMenu();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawMainMenu);

// What a search shows for 26 matches: the frame, the rows and the bottom line.
void BM_ResultScreenOf26Rows(benchmark::State& state) {
  StartGraphics();
  for (auto _ : state) {
    DrawFrame();
    SelectFont(FontId::Small, 4);
    SetDrawColor(kDataColour);
    for (int k = 1; k <= 26; ++k) DrawContactRow(k, ResultTable, k, RowLayout::Result);
    DrawBottomLine("Press ENTER to return to main menu !");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ResultScreenOf26Rows);

// One page of the listing: the frame, 26 rows and the bottom line.
void BM_ListPage(benchmark::State& state) {
  StartGraphics();
  for (auto _ : state) {
    DrawFrame();
    SelectFont(FontId::Small, 4);
    SetTextAlignment(Horizontal::Left, Vertical::Bottom);
    SetDrawColor(kDataColour);
    for (int k = 1; k <= 26; ++k) DrawContactRow(k, ContactTable, k, RowLayout::List);
    DrawBottomLine("Press ENTER to continue !", BottomLine::List);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ListPage);

// A street address typed into its field and ended by Enter: 35 keys taken, each echoed in its cell
// and the screen presented before each key.
void BM_LineInputOf35Characters(benchmark::State& state) {
  StartGraphics();
  const std::string typed = std::string("Dlouha trida 1234, druhe patro vlev").substr(0, 35) + "\r";
  uint8_t line[kLineInputMaxChars];
  for (auto _ : state) {
    Keys.Give(typed);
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

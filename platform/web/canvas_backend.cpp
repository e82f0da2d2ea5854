// The canvas backend: only the rows that changed since the last presentation are turned into RGBA
// and put into the canvas, and a key wait sleeps on a promise the page's keydown listener keeps
// (the program's stack is saved meanwhile, so the program's blocking reads stay as they are).
// The keys are translated as the page receives them, so the page knows which to keep from the
// browser; here they are only taken from its queue.
#include "platform/web/canvas_backend.h"

#include <emscripten.h>

#include <array>
#include <cstring>

#include "platform/display/palette.h"
#include "platform/web/page_key_translation.h"

namespace {

constexpr int kRgbaBytesPerPixel = 4;
constexpr int kRowBytes = kScreenWidthPx * kRgbaBytesPerPixel;

struct CanvasState {
  std::array<uint8_t, kScreenWidthPx * kScreenHeightPx * kRgbaBytesPerPixel> rgba{};
  Framebuffer shown;
  bool shown_once = false;
  // The strings of the keydown being translated, written by the page.
  char key[64] = "";
  char code[64] = "";
};

CanvasState State;

// A translated key as one number for the page's queue: the bytes of a key as count, first and
// second byte; the other outcomes below zero.
constexpr int kPackedNothing = -1;
constexpr int kPackedBreak = -2;
constexpr int kPackedFullscreen = -3;

constexpr int kFlagCtrl = 1;
constexpr int kFlagAlt = 2;
constexpr int kFlagAltGraph = 4;
constexpr int kFlagShift = 8;
constexpr int kFlagRepeat = 16;

// clang-format off
EM_JS(void, PutCanvasRows, (const uint8_t* rgba, int top_px, int rows), {
  Module.page.present(HEAPU8.subarray(rgba, rgba + rows * 640 * 4), top_px, rows);
});
EM_JS(int, TakePageKey, (), { return Module.page.takeKey(); });
EM_ASYNC_JS(void, AwaitPageKey, (), { await Module.page.keyArrived(); });
// clang-format on

void ConvertRows(const Framebuffer& frame, int top, int rows) {
  for (int y = top; y < top + rows; ++y) {
    const uint8_t* source = frame.pixels.data() + y * kScreenWidthPx;
    uint8_t* target = State.rgba.data() + y * kRowBytes;
    for (int x = 0; x < kScreenWidthPx; ++x) {
      const Rgb& rgb = kPalette[source[x] % kColourCount];
      target[0] = rgb.red;
      target[1] = rgb.green;
      target[2] = rgb.blue;
      target[3] = 0xFF;
      target += kRgbaBytesPerPixel;
    }
  }
}

bool RowDiffers(const Framebuffer& a, const Framebuffer& b, int y) {
  return std::memcmp(a.pixels.data() + y * kScreenWidthPx, b.pixels.data() + y * kScreenWidthPx,
                     kScreenWidthPx) != 0;
}

InputEvent Unpacked(int packed) {
  InputEvent event;
  if (packed == kPackedBreak) {
    event.kind = InputEvent::Kind::Break;
  } else if (packed >= 0) {
    event.kind = InputEvent::Kind::Key;
    event.key.count = (packed >> 16) & 0xFF;
    event.key.bytes[0] = static_cast<uint8_t>((packed >> 8) & 0xFF);
    event.key.bytes[1] = static_cast<uint8_t>(packed & 0xFF);
  }
  return event;
}

class Canvas final : public DisplayBackend {
 public:
  bool Open() override { return true; }
  const char* OpenFailure() const override { return ""; }
  void Close() override {}

  // One putImageData over the band of rows from the first to the last that changed.
  void Present(const Framebuffer& frame) override {
    int first = 0;
    int last = kScreenHeightPx - 1;
    if (State.shown_once) {
      while (first < kScreenHeightPx && !RowDiffers(frame, State.shown, first)) ++first;
      if (first == kScreenHeightPx) return;
      while (last > first && !RowDiffers(frame, State.shown, last)) --last;
    }
    const int rows = last - first + 1;
    ConvertRows(frame, first, rows);
    std::memcpy(State.shown.pixels.data() + first * kScreenWidthPx,
                frame.pixels.data() + first * kScreenWidthPx, static_cast<size_t>(rows) * kScreenWidthPx);
    State.shown_once = true;
    PutCanvasRows(State.rgba.data() + first * kRowBytes, first, rows);
  }

  InputSource Source() const override { return InputSource::Keyboard; }

  InputEvent NextInput(InputWait wait, int) override {
    for (;;) {
      const int packed = TakePageKey();
      if (packed != kPackedNothing) return Unpacked(packed);
      if (wait == InputWait::No) return {};
      AwaitPageKey();
    }
  }
};

}  // namespace

DisplayBackend& CanvasBackend() {
  static Canvas canvas;
  return canvas;
}

// Called by the page inside its keydown listener, with the event's strings in the two buffers
// below: the page queues what comes out and keeps the key from the browser unless it is nothing.
extern "C" EMSCRIPTEN_KEEPALIVE char* PeoplexKeyText() { return State.key; }
extern "C" EMSCRIPTEN_KEEPALIVE char* PeoplexCodeText() { return State.code; }
extern "C" EMSCRIPTEN_KEEPALIVE int PeoplexTranslateKey(int flags) {
  PageKeyEvent event;
  event.key = State.key;
  event.code = State.code;
  event.ctrl = (flags & kFlagCtrl) != 0;
  event.alt = (flags & kFlagAlt) != 0;
  event.alt_graph = (flags & kFlagAltGraph) != 0;
  event.shift = (flags & kFlagShift) != 0;
  event.repeat = (flags & kFlagRepeat) != 0;
  const PageInput input = TranslatePageKey(event);
  if (input.action == PageAction::ToggleFullscreen) return kPackedFullscreen;
  switch (input.event.kind) {
    case InputEvent::Kind::Break:
      return kPackedBreak;
    case InputEvent::Kind::Key:
      return (input.event.key.count << 16) | (input.event.key.bytes[0] << 8) | input.event.key.bytes[1];
    default:
      return kPackedNothing;
  }
}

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
#include "platform/text/key_notation.h"
#include "platform/web/page_calls.h"
#include "platform/web/page_key_translation.h"
#include "shared_constants.h"

namespace {

constexpr int kRgbaBytesPerPixel = 4;
constexpr int kRowBytes = kScreenWidthPx * kRgbaBytesPerPixel;

struct CanvasState {
  std::array<uint8_t, kScreenWidthPx * kScreenHeightPx * kRgbaBytesPerPixel> rgba{};
  Framebuffer shown;
  bool shown_once = false;
  // The strings of the keydown being translated, written by the page.
  char key[kKeyTextBytes] = "";
  char code[kKeyTextBytes] = "";
};

CanvasState State;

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
  } else if (packed == kPackedQuit) {
    event.kind = InputEvent::Kind::Quit;
  } else if (packed >= 0) {
    event.kind = InputEvent::Kind::Key;
    event.key.count = (packed >> 16) & 0xFF;
    event.key.bytes[0] = static_cast<uint8_t>((packed >> 8) & 0xFF);
    event.key.bytes[1] = static_cast<uint8_t>(packed & 0xFF);
  }
  return event;
}

// A key, Ctrl-Break or nothing as one number for the page's queue.
int Packed(const InputEvent& event) {
  switch (event.kind) {
    case InputEvent::Kind::Break:
      return kPackedBreak;
    case InputEvent::Kind::Key:
      return (event.key.count << 16) | (event.key.bytes[0] << 8) | event.key.bytes[1];
    default:
      return kPackedNothing;
  }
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
    PagePresentRows(State.rgba.data() + first * kRowBytes, first, rows);
  }

  InputSource Source() const override { return InputSource::Keyboard; }

  InputEvent NextInput(InputWait wait, int) override {
    for (;;) {
      const int packed = PageTakeKey();
      if (packed != kPackedNothing) return Unpacked(packed);
      if (wait == InputWait::No) return {};
      PageAwaitKey();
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
// A key is packed as shared_constants.h says: count, first and second byte in bits 16, 8 and 0.
extern "C" EMSCRIPTEN_KEEPALIVE char* PeoplexKeyText() { return State.key; }
extern "C" EMSCRIPTEN_KEEPALIVE char* PeoplexCodeText() { return State.code; }
extern "C" EMSCRIPTEN_KEEPALIVE int PeoplexTranslateKey(int flags) {
  PageKeyEvent event;
  event.key = State.key;
  event.code = State.code;
  event.ctrl = (flags & kKeyFlagCtrl) != 0;
  event.alt = (flags & kKeyFlagAlt) != 0;
  event.alt_graph = (flags & kKeyFlagAltGraph) != 0;
  event.shift = (flags & kKeyFlagShift) != 0;
  event.repeat = (flags & kKeyFlagRepeat) != 0;
  const PageInput input = TranslatePageKey(event);
  if (input.action == PageAction::ToggleFullscreen) return kPackedFullscreen;
  return Packed(input.event);
}

// The key named in the key notation ("{Enter}", "{Ctrl-D}", "{Break}", a letter) in the key text
// buffer, packed; the page's key row and its taps on the screen's lines name their keys so.
extern "C" EMSCRIPTEN_KEEPALIVE int PeoplexNotationKey() {
  const auto* text = reinterpret_cast<const uint8_t*>(State.key);
  const NotationKey key = ParseNotationKey(text, static_cast<int>(std::strlen(State.key)), true);
  InputEvent event;
  if (key.step == NotationStep::Key) {
    event.kind = InputEvent::Kind::Key;
    event.key = key.key;
  } else if (key.step == NotationStep::Break) {
    event.kind = InputEvent::Kind::Break;
  }
  return Packed(event);
}

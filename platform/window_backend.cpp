// The desktop window: shows the framebuffer in a window scaled to fit, and turns the window's key,
// text and close events into the program's keys and quit requests.
// It draws nothing of its own and keeps no state the program could see; only this file knows SDL.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "platform/code_page_437.h"
#include "platform/display_backend.h"
#include "platform/key_codes.h"
#include "platform/palette.h"
#include "platform/signals.h"
#include "platform/x11_connection.h"

namespace {

constexpr const char* kWindowTitle = "Peoplex v2.0";
// The wait for an event sleeps in slices this long so that a signal is seen soon after it lands.
constexpr uint32_t kWaitSliceMs = 100;
constexpr int kMinimumWindowWidthPx = kScreenWidthPx / 4;
constexpr int kMinimumWindowHeightPx = kScreenHeightPx / 4;

// One text input event carries at most 32 bytes of UTF-8, so at most 32 characters.
constexpr int kMaxEventsPerSdlEvent = 32;

struct TranslatedEvents {
  std::array<InputEvent, kMaxEventsPerSdlEvent> events{};
  int count = 0;
};

struct WindowState {
  SDL_Window* window = nullptr;
  bool open = false;
  // The frame last presented, shown again when the window is exposed or resized.
  const Framebuffer* shown_frame = nullptr;
  // A key pressed with Ctrl or the left Alt is taken from its key event; the text event that the
  // same key may bring next must then be dropped.
  bool drop_next_text = false;
  TranslatedEvents pending{};
  int pending_next = 0;
};

WindowState State;

void AddKey(TranslatedEvents& out, uint8_t first, uint8_t second, int byte_count) {
  if (out.count >= kMaxEventsPerSdlEvent) return;
  InputEvent& event = out.events[out.count++];
  event.kind = InputEvent::Kind::Key;
  event.bytes[0] = first;
  event.bytes[1] = second;
  event.byte_count = byte_count;
}

void AddCharacter(TranslatedEvents& out, uint8_t character) { AddKey(out, character, 0, 1); }
void AddScanCode(TranslatedEvents& out, uint8_t scan_code) { AddKey(out, kKeyExtendedPrefix, scan_code, 2); }

void AddKind(TranslatedEvents& out, InputEvent::Kind kind) {
  if (out.count >= kMaxEventsPerSdlEvent) return;
  out.events[out.count++].kind = kind;
}

// The scan code of a key without a character, or 0 when the key is none of those. The keypad's
// digits act as the cursor keys printed on them while Num Lock is off.
uint8_t ScanCodeOf(SDL_Keycode key, uint16_t modifiers) {
  if (key >= SDLK_F1 && key <= SDLK_F10) return FunctionKeyScanCode(1 + (key - SDLK_F1));
  const bool keypad_moves = (modifiers & KMOD_NUM) == 0;
  switch (key) {
    case SDLK_F11:
      return kScanF11;
    case SDLK_F12:
      return kScanF12;
    case SDLK_HOME:
      return kScanHome;
    case SDLK_UP:
      return kScanUp;
    case SDLK_PAGEUP:
      return kScanPgUp;
    case SDLK_LEFT:
      return kScanLeft;
    case SDLK_RIGHT:
      return kScanRight;
    case SDLK_END:
      return kScanEnd;
    case SDLK_DOWN:
      return kScanDown;
    case SDLK_PAGEDOWN:
      return kScanPgDn;
    case SDLK_INSERT:
      return kScanIns;
    case SDLK_DELETE:
      return kScanDel;
    case SDLK_KP_7:
      return keypad_moves ? kScanHome : 0;
    case SDLK_KP_8:
      return keypad_moves ? kScanUp : 0;
    case SDLK_KP_9:
      return keypad_moves ? kScanPgUp : 0;
    case SDLK_KP_4:
      return keypad_moves ? kScanLeft : 0;
    case SDLK_KP_6:
      return keypad_moves ? kScanRight : 0;
    case SDLK_KP_1:
      return keypad_moves ? kScanEnd : 0;
    case SDLK_KP_2:
      return keypad_moves ? kScanDown : 0;
    case SDLK_KP_3:
      return keypad_moves ? kScanPgDn : 0;
    case SDLK_KP_0:
      return keypad_moves ? kScanIns : 0;
    case SDLK_KP_PERIOD:
      return keypad_moves ? kScanDel : 0;
    default:
      return 0;
  }
}

// The control character of a key that has one whatever the modifiers say, or 0.
uint8_t ControlCharacterOf(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return kKeyEnter;
    case SDLK_BACKSPACE:
      return kKeyBackspace;
    case SDLK_TAB:
      return kKeyTab;
    case SDLK_ESCAPE:
      return kKeyEsc;
    default:
      return 0;
  }
}

// The window's own flags say whether it is fullscreen now, so a change made by the window manager
// is respected.
void ToggleFullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(State.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(State.window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void ShowFrame(const Framebuffer& frame);

// The one translation from window events to the program's input. Typed characters come from text
// events; keys without a character, control characters and Ctrl/Alt combinations come from key
// events. The right Alt key is left to the keyboard layout (it is AltGr on many), so only the left
// Alt makes Alt+letter. Changes to the window itself (exposed, resized, Alt+Enter) are carried out
// here and give no input: the program never learns of them.
// Ctrl+Pause, and Ctrl+ScrollLock for keyboards without a Pause key.
bool IsBreakKey(const SDL_Keysym& keysym) {
  const bool is_pause = keysym.sym == SDLK_PAUSE || keysym.scancode == SDL_SCANCODE_PAUSE;
  const bool is_scroll_lock = keysym.sym == SDLK_SCROLLLOCK || keysym.scancode == SDL_SCANCODE_SCROLLLOCK;
  return (keysym.mod & KMOD_CTRL) != 0 && (is_pause || is_scroll_lock);
}

// Ctrl-Break discards the keys typed ahead of it, so it is looked for among the queued key events
// before any of them is taken. When it is there, it and every key event queued with it are dropped.
bool TakeQueuedBreak() {
  constexpr int kPeekEvents = 128;
  SDL_PumpEvents();
  SDL_Event queued[kPeekEvents];
  const int count = SDL_PeepEvents(queued, kPeekEvents, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN);
  for (int i = 0; i < count; ++i) {
    if (IsBreakKey(queued[i].key.keysym)) {
      SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
      return true;
    }
  }
  return false;
}

TranslatedEvents Translate(const SDL_Event& event) {
  TranslatedEvents out;
  switch (event.type) {
    case SDL_QUIT:
      AddKind(out, InputEvent::Kind::Quit);
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          AddKind(out, InputEvent::Kind::Quit);
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          if (State.shown_frame != nullptr) ShowFrame(*State.shown_frame);
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN: {
      const SDL_Keycode key = event.key.keysym.sym;
      const uint16_t modifiers = event.key.keysym.mod;
      const bool ctrl = (modifiers & KMOD_CTRL) != 0;
      const bool left_alt = (modifiers & KMOD_LALT) != 0;
      State.drop_next_text = ctrl || left_alt;
      if (IsBreakKey(event.key.keysym)) {
        AddKind(out, InputEvent::Kind::Break);
        break;
      }
      const bool is_enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
      if ((modifiers & KMOD_ALT) != 0 && is_enter) {
        if (event.key.repeat == 0) ToggleFullscreen();
        break;
      }
      if (const uint8_t control = ControlCharacterOf(key); control != 0) {
        AddCharacter(out, control);
        break;
      }
      if (const uint8_t scan_code = ScanCodeOf(key, modifiers); scan_code != 0) {
        AddScanCode(out, scan_code);
        break;
      }
      if (key >= SDLK_a && key <= SDLK_z) {
        const int letter = key - SDLK_a;
        if (ctrl) {
          AddCharacter(out, CtrlLetterKey(static_cast<char>('A' + letter)));
        } else if (left_alt) {
          AddScanCode(out, kAltLetterScanCodes[letter]);
        }
      }
      break;
    }
    case SDL_TEXTINPUT: {
      if (State.drop_next_text) {
        State.drop_next_text = false;
        break;
      }
      const char* text = event.text.text;
      const int size_bytes = static_cast<int>(strnlen(text, sizeof event.text.text));
      int at = 0;
      while (at < size_bytes) {
        const uint8_t character = Cp437FromUnicode(NextUtf8CodePoint(text, size_bytes, &at));
        if (character != 0) AddCharacter(out, character);
      }
      break;
    }
    default:
      break;
  }
  return out;
}

// The largest whole-number scale at which the framebuffer fits the desktop's usable area.
int StartScale() {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  const int scale = std::min(usable.w / kScreenWidthPx, usable.h / kScreenHeightPx);
  return std::max(scale, 1);
}

// Where the picture goes in a window of this size: the largest 4:3 rectangle that fits, centred,
// the rest left black.
SDL_Rect PictureRectangle(int window_width_px, int window_height_px) {
  SDL_Rect picture;
  if (window_width_px * kScreenHeightPx <= window_height_px * kScreenWidthPx) {
    picture.w = window_width_px;
    picture.h = window_width_px * kScreenHeightPx / kScreenWidthPx;
  } else {
    picture.h = window_height_px;
    picture.w = window_height_px * kScreenWidthPx / kScreenHeightPx;
  }
  picture.x = (window_width_px - picture.w) / 2;
  picture.y = (window_height_px - picture.h) / 2;
  return picture;
}

// A surface pixel of 2, 3 or 4 bytes holds the low bytes of its value (the host is little-endian).
void StorePixel(uint8_t* at, int bytes_per_pixel, uint32_t value) {
  std::memcpy(at, &value, static_cast<size_t>(bytes_per_pixel));
}

// Nearest-neighbour scaling: each window pixel takes the framebuffer pixel under its centre, so at
// a whole-number scale every framebuffer pixel becomes an exact square of window pixels.
void ShowFrame(const Framebuffer& frame) {
  SDL_Surface* surface = SDL_GetWindowSurface(State.window);
  if (surface == nullptr) return;
  std::array<uint32_t, kColourCount> mapped{};
  for (int colour = 0; colour < kColourCount; ++colour) {
    const Rgb& rgb = kPalette[colour];
    mapped[colour] = SDL_MapRGB(surface->format, rgb.red, rgb.green, rgb.blue);
  }
  const SDL_Rect picture = PictureRectangle(surface->w, surface->h);
  SDL_FillRect(surface, nullptr, mapped[0]);
  if (picture.w > 0 && picture.h > 0) {
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    const int bytes_per_pixel = surface->format->BytesPerPixel;
    auto* pixels = static_cast<uint8_t*>(surface->pixels);
    for (int row = 0; row < picture.h; ++row) {
      const int source_y = (2 * row + 1) * kScreenHeightPx / (2 * picture.h);
      const uint8_t* source_row = &frame.pixels[static_cast<size_t>(source_y) * kScreenWidthPx];
      uint8_t* target = pixels + static_cast<ptrdiff_t>(picture.y + row) * surface->pitch +
                        static_cast<ptrdiff_t>(picture.x) * bytes_per_pixel;
      for (int column = 0; column < picture.w; ++column) {
        const int source_x = (2 * column + 1) * kScreenWidthPx / (2 * picture.w);
        StorePixel(target, bytes_per_pixel, mapped[source_row[source_x] & 0x0F]);
        target += bytes_per_pixel;
      }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  }
  SDL_UpdateWindowSurface(State.window);
}

// Only a desktop counts as a display: left to itself SDL would fall back to an offscreen driver
// that shows nothing, and the program would wait for keys nobody can type. A driver named in
// SDL_VIDEODRIVER is the user's explicit choice and is taken as it is.
bool StartVideo() {
  const char* requested = SDL_getenv("SDL_VIDEODRIVER");
  if (requested != nullptr && requested[0] != '\0') return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  const bool wayland_session = wayland != nullptr && wayland[0] != '\0';
  for (const char* driver : {"x11", "wayland"}) {
    if (std::strcmp(driver, "wayland") == 0 && !wayland_session) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  }
  return false;
}

void TakePending(InputEvent* event) {
  *event = State.pending.events[State.pending_next++];
  if (State.pending_next >= State.pending.count) {
    State.pending.count = 0;
    State.pending_next = 0;
  }
}

class Window final : public DisplayBackend {
 public:
  bool Open() override {
    if (State.open) return true;
    // Signals belong to the program (signals.h); the screensaver belongs to the user.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (!StartVideo()) return false;
    // On X11 the picture goes straight into the window's shared-memory image, with no 3D driver in
    // between, so what the window shows is exactly what ShowFrame wrote.
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0)
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const int scale = StartScale();
    State.window =
        SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidthPx * scale,
                         kScreenHeightPx * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (State.window == nullptr) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return false;
    }
    SDL_SetWindowMinimumSize(State.window, kMinimumWindowWidthPx, kMinimumWindowHeightPx);
    // The window's picture memory is made before the window is shown: making it may replace the
    // window by a new one, which the desktop would otherwise see come and go.
    SDL_GetWindowSurface(State.window);
    SDL_ShowWindow(State.window);
    WatchX11Connection(State.window);
    SDL_StartTextInput();
    State.open = true;
    State.drop_next_text = false;
    State.pending = {};
    State.pending_next = 0;
    return true;
  }

  void Close() override {
    if (!State.open) return;
    // A lost display has nothing left to take down; talking to it again would only fail.
    if (!X11ConnectionLost()) {
      SDL_StopTextInput();
      SDL_DestroyWindow(State.window);
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    State.window = nullptr;
    State.shown_frame = nullptr;
    State.open = false;
  }

  void Present(const Framebuffer& frame) override {
    if (!State.open || X11ConnectionLost()) return;
    State.shown_frame = &frame;
    ShowFrame(frame);
  }

  InputEvent NextInput(bool wait) override {
    assert(State.open && "keys come from the window: start graphics (InitGraph) before reading keys");
    InputEvent event;
    for (;;) {
      if (TakeQueuedBreak()) {
        State.pending = {};
        State.pending_next = 0;
        event.kind = InputEvent::Kind::Break;
        return event;
      }
      if (State.pending_next < State.pending.count) {
        TakePending(&event);
        return event;
      }
      if (const InputEvent::Kind signal = TakeSignalEvent(); signal != InputEvent::Kind::None) {
        event.kind = signal;
        return event;
      }
      // The X server went away (the session ended, the server died): ask to quit, so that the
      // table is saved as a confirmed Quit saves it.
      if (X11ConnectionLost()) {
        event.kind = InputEvent::Kind::Quit;
        return event;
      }
      SDL_Event sdl_event;
      const bool got =
          wait ? SDL_WaitEventTimeout(&sdl_event, kWaitSliceMs) != 0 : SDL_PollEvent(&sdl_event) != 0;
      if (got) {
        State.pending = Translate(sdl_event);
        State.pending_next = 0;
      } else if (!wait) {
        return event;
      }
    }
  }
};

}  // namespace

DisplayBackend& WindowBackend() {
  static Window window;
  return window;
}

// The desktop window, built as a run-time module (peoplex-window.so) that the program loads only
// when it opens a window: it shows the framebuffer scaled to fit and hands over the window's input
// as translated by key_translation. It draws nothing of its own, takes no signals and keeps no
// state the program could see.
#include <SDL.h>
#include <poll.h>
#include <signal.h>

#include <array>
#include <cassert>
#include <cstring>

#include "platform/display/display_backend.h"
#include "platform/display/palette.h"
#include "platform/display/window_module.h"
#include "platform/window/key_translation.h"
#include "platform/window/scaler.h"
#include "platform/window/video_driver.h"
#include "platform/window/x11_connection.h"
#include "window_icon.h"

namespace {

constexpr const char* kWindowTitle = "Peoplex v2.0";
// The desktop entry's ID and StartupWMClass: the window's class under X11 and its application id
// under Wayland, so that the desktop shows the window under the entry's name and icon.
constexpr const char* kDesktopId = "org.peoplex.Peoplex";
// Without the X connection's descriptor to sleep on (other video drivers), the wait for an event
// sleeps in slices this long so that a wake-up is seen soon after it lands.
constexpr uint32_t kFallbackWaitSliceMs = 100;
constexpr int kMinimumWindowWidthPx = kScreenWidthPx / 4;
constexpr int kMinimumWindowHeightPx = kScreenHeightPx / 4;

struct WindowState {
  SDL_Window* window = nullptr;
  char open_failure[512] = "";
  bool open = false;
  // What the window shows: the frame as last presented, drawn again when the window is exposed or
  // resized, and compared with each new frame so that only changed rows are converted and sent.
  Framebuffer shown;
  // The surface the picture was last drawn whole into; a new or resized one is drawn whole again.
  SDL_Surface* drawn_surface = nullptr;
  int drawn_width_px = 0;
  int drawn_height_px = 0;
  KeyTranslationState translation{};
  TranslatedInput pending{};
  int pending_next = 0;
};

WindowState State;

volatile sig_atomic_t RaiseRequested = 0;

// SIGUSR1 asks for the window to come forward: a second start from the desktop's menu sends it
// instead of opening a second window. The wait for input wakes for it (a signal ends a poll) and
// the next turn of the input loop raises the window.
void RaiseOnSignal(int) { RaiseRequested = 1; }

void ListenForRaiseRequests() {
  struct sigaction action = {};
  action.sa_handler = RaiseOnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGUSR1, &action, nullptr);
}

// The icon in RGBA, made once from the palette; SDL copies it when it is set.
std::array<uint32_t, kWindowIconSizePx * kWindowIconSizePx> IconRgba;

void SetIcon() {
  SDL_PixelFormat* format = SDL_AllocFormat(SDL_PIXELFORMAT_RGBA32);
  if (format == nullptr) return;
  for (size_t i = 0; i < IconRgba.size(); ++i) {
    const uint8_t colour = kWindowIconPixels[i];
    if (colour == kWindowIconClear) {
      IconRgba[i] = SDL_MapRGBA(format, 0, 0, 0, 0);
    } else {
      const Rgb& rgb = kPalette[colour];
      IconRgba[i] = SDL_MapRGBA(format, rgb.red, rgb.green, rgb.blue, 255);
    }
  }
  SDL_FreeFormat(format);
  SDL_Surface* icon =
      SDL_CreateRGBSurfaceWithFormatFrom(IconRgba.data(), kWindowIconSizePx, kWindowIconSizePx, 32,
                                         kWindowIconSizePx * 4, SDL_PIXELFORMAT_RGBA32);
  if (icon == nullptr) return;
  SDL_SetWindowIcon(State.window, icon);
  SDL_FreeSurface(icon);
}

enum class Redraw { ChangedRows, Whole };

// The black bars around the picture; the picture itself is written whole right after.
void FillBars(SDL_Surface* surface, const PictureRect& picture, uint32_t black) {
  const int right_px = picture.x + picture.width;
  const int bottom_px = picture.y + picture.height;
  SDL_Rect bars[4] = {{0, 0, surface->w, picture.y},
                      {0, bottom_px, surface->w, surface->h - bottom_px},
                      {0, picture.y, picture.x, picture.height},
                      {right_px, picture.y, surface->w - right_px, picture.height}};
  for (const SDL_Rect& bar : bars) {
    if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, black);
  }
}

// Converts into the window surface the rows of `frame` that differ from what the window shows (or
// all of them) and sends just those rows to the display. Nothing changed, nothing sent.
void ShowFrame(const Framebuffer& frame, Redraw redraw) {
  SDL_Surface* surface = SDL_GetWindowSurface(State.window);
  if (surface == nullptr) return;
  if (surface != State.drawn_surface || surface->w != State.drawn_width_px ||
      surface->h != State.drawn_height_px) {
    redraw = Redraw::Whole;
  }
  RowRuns rows = AllRows();
  if (redraw == Redraw::Whole) {
    if (&frame != &State.shown) State.shown = frame;
  } else {
    rows = TakeChangedRows(frame, State.shown);
    if (rows.count == 0) return;
  }
  PixelTarget target;
  for (int colour = 0; colour < kColourCount; ++colour) {
    const Rgb& rgb = kPalette[colour];
    target.colour_values[colour] = SDL_MapRGB(surface->format, rgb.red, rgb.green, rgb.blue);
  }
  const PictureRect picture = PictureRectangle(surface->w, surface->h);
  if (redraw == Redraw::Whole) FillBars(surface, picture, target.colour_values[0]);
  std::array<TargetRect, kMaxRowRuns> written;
  int written_count = 0;
  if (picture.width > 0 && picture.height > 0) {
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    target.pixels = static_cast<uint8_t*>(surface->pixels);
    target.pitch_bytes = surface->pitch;
    target.bytes_per_pixel = surface->format->BytesPerPixel;
    written_count = ScaleRows(State.shown, picture, rows, target, written);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  }
  if (redraw == Redraw::Whole) {
    SDL_UpdateWindowSurface(State.window);
    State.drawn_surface = surface;
    State.drawn_width_px = surface->w;
    State.drawn_height_px = surface->h;
    return;
  }
  std::array<SDL_Rect, kMaxRowRuns> rects;
  for (int i = 0; i < written_count; ++i) {
    rects[i] = {written[i].x, written[i].y, written[i].width, written[i].height};
  }
  if (written_count > 0) SDL_UpdateWindowSurfaceRects(State.window, rects.data(), written_count);
}

// The window's own flags say whether it is fullscreen now, so a change made by the window manager
// is respected.
void ToggleFullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(State.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(State.window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void CarryOut(WindowAction action) {
  switch (action) {
    case WindowAction::Redraw:
      if (State.drawn_surface != nullptr) ShowFrame(State.shown, Redraw::Whole);
      break;
    case WindowAction::ToggleFullscreen:
      ToggleFullscreen();
      break;
    case WindowAction::None:
      break;
  }
}

bool Readable(int fd) {
  if (fd < 0) return false;
  pollfd wake = {fd, POLLIN, 0};
  return poll(&wake, 1, 0) > 0;
}

class Window final : public DisplayBackend {
 public:
  bool Open() override {
    if (State.open) return true;
    // Signals belong to the program; the screensaver belongs to the user.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // SDL reads the window class from its environment as the video driver starts; a class the
    // user has set there is kept.
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", kDesktopId, 0);
    SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", kDesktopId, 0);
    if (!StartDesktopVideo(State.open_failure, sizeof State.open_failure)) return false;
    // On X11 the picture goes straight into the window's shared-memory image, with no 3D driver in
    // between, so what the window shows is exactly what ShowFrame wrote.
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0)
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const int scale = StartScale();
    State.window =
        SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidthPx * scale,
                         kScreenHeightPx * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (State.window == nullptr) {
      SDL_snprintf(State.open_failure, sizeof State.open_failure, "the window system refused a window: %s",
                   SDL_GetError());
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return false;
    }
    SDL_SetWindowMinimumSize(State.window, kMinimumWindowWidthPx, kMinimumWindowHeightPx);
    SetIcon();
    // The window's picture memory is made before the window is shown: making it may replace the
    // window by a new one, which the desktop would otherwise see come and go.
    SDL_GetWindowSurface(State.window);
    SDL_ShowWindow(State.window);
    FitWindowToDesktop(State.window);
    ListenForRaiseRequests();
    WatchX11Connection(State.window);
    SDL_StartTextInput();
    State.open = true;
    State.translation = {};
    State.pending = {};
    State.pending_next = 0;
    State.drawn_surface = nullptr;
    return true;
  }

  const char* OpenFailure() const override { return State.open_failure; }

  void Close() override {
    if (!State.open) return;
    // A lost display has nothing left to take down; talking to it again would only fail.
    if (!X11ConnectionLost()) {
      SDL_StopTextInput();
      SDL_DestroyWindow(State.window);
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    ForgetX11Connection();
    State.window = nullptr;
    State.drawn_surface = nullptr;
    State.open = false;
  }

  void Present(const Framebuffer& frame) override {
    if (!State.open || X11ConnectionLost()) return;
    ShowFrame(frame, Redraw::ChangedRows);
  }

  InputSource Source() const override { return InputSource::Keyboard; }

  InputEvent NextInput(InputWait wait, int wake_fd) override {
    assert(State.open && "keys come from the window: start graphics (InitGraph) before reading keys");
    InputEvent event;
    for (;;) {
      if (RaiseRequested != 0) {
        RaiseRequested = 0;
        SDL_RaiseWindow(State.window);
      }
      if (State.pending_next < State.pending.count) {
        event = State.pending.events[State.pending_next++];
        return event;
      }
      if (wait == InputWait::UntilInput && Readable(wake_fd)) return event;
      // The X server went away (the session ended, the server died): ask to quit, so that the
      // table is saved as a confirmed Quit saves it.
      if (X11ConnectionLost()) {
        event.kind = InputEvent::Kind::Quit;
        return event;
      }
      SDL_Event sdl_event;
      if (SDL_PollEvent(&sdl_event) != 0) {
        Take(sdl_event);
        continue;
      }
      if (wait == InputWait::No) return event;
      SleepUntilInput(wake_fd);
    }
  }

 private:
  static void Take(const SDL_Event& sdl_event) {
    State.pending = TranslateWindowEvent(sdl_event, State.translation);
    State.pending_next = 0;
    CarryOut(State.pending.action);
  }

  // SDL has handed over every event it had. On X11 the wait sleeps on the connection's descriptor
  // and the wake-up descriptor together, so an idle window costs no wake-ups at all; other video
  // drivers wait in slices.
  static void SleepUntilInput(int wake_fd) {
    const int x_fd = X11ConnectionFd();
    if (x_fd < 0) {
      SDL_Event sdl_event;
      if (SDL_WaitEventTimeout(&sdl_event, kFallbackWaitSliceMs) != 0) Take(sdl_event);
      return;
    }
    if (X11EventsQueued()) return;
    pollfd waits[2] = {{x_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    poll(waits, wake_fd >= 0 ? 2 : 1, -1);
  }
};

}  // namespace

extern "C" const WindowModule* PeoplexWindowModule() {
  static Window window;
  static const WindowModule module = {kWindowModuleInterfaceVersion, &window};
  return &module;
}

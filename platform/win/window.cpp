// The Windows desktop window, built as the run-time module peoplex-window.dll: a 640 x 480 device
// independent bitmap with the 16-colour palette, stretched by GDI to the largest 4:3 picture the
// client area holds (a whole scale when the window has its start size), black bars around it.
// Keys go through the page's pure translation (the same keys and code page letters as the Linux
// window): keys without a character by their names from WM_KEYDOWN, characters from WM_CHAR,
// where the layout has composed dead keys and AltGr already. Closing the window, logging off and
// shutting down ask to quit, which saves as a confirmed Quit does, before Windows ends the process
// (see WM_ENDSESSION). Alt+Enter toggles full screen.
#include <io.h>
#include <windows.h>

#include <array>
#include <cassert>
#include <cstdio>
#include <cstring>

#include "platform/display/display_backend.h"
#include "platform/display/palette.h"
#include "platform/display/window_module.h"
#include "platform/text/code_page_437.h"
#include "platform/web/page_key_translation.h"
#include "platform/window/scaler.h"

namespace {

constexpr const wchar_t* kWindowClass = L"PeoplexWindow";
constexpr const wchar_t* kWindowTitle = L"Peoplex v2.0";
// The program's icon in its resources (win/peoplex.rc).
constexpr int kIconResource = 1;
// A wait for a message looks at the wake-up pipe this often: Windows cannot wait on a pipe.
constexpr DWORD kWakeSliceMs = 20;
constexpr int kMaxQueuedEvents = 64;

struct Bitmap {
  BITMAPINFOHEADER header;
  RGBQUAD colours[kColourCount];
};

struct WindowState {
  HWND window = nullptr;
  bool open = false;
  char open_failure[256] = "";
  Bitmap bitmap{};
  std::array<uint8_t, kScreenWidthPx * kScreenHeightPx> shown{};
  std::array<InputEvent, kMaxQueuedEvents> queued{};
  int queued_first = 0;
  int queued_count = 0;
  bool fullscreen = false;
  WINDOWPLACEMENT placement_before_fullscreen{};
  // A high surrogate of WM_CHAR waiting for its low half.
  wchar_t high_surrogate = 0;
};

WindowState State;

void Queue(const InputEvent& event) {
  if (event.kind == InputEvent::Kind::None || State.queued_count == kMaxQueuedEvents) return;
  State.queued[(State.queued_first + State.queued_count) % kMaxQueuedEvents] = event;
  ++State.queued_count;
}

void QueueQuit() {
  InputEvent quit;
  quit.kind = InputEvent::Kind::Quit;
  Queue(quit);
}

void Paint(HDC dc) {
  RECT client;
  GetClientRect(State.window, &client);
  const PictureRect picture = PictureRectangle(client.right, client.bottom);
  const HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  const RECT bars[4] = {{0, 0, client.right, picture.y},
                        {0, picture.y + picture.height, client.right, client.bottom},
                        {0, picture.y, picture.x, picture.y + picture.height},
                        {picture.x + picture.width, picture.y, client.right, picture.y + picture.height}};
  for (const RECT& bar : bars) {
    if (bar.right > bar.left && bar.bottom > bar.top) FillRect(dc, &bar, black);
  }
  if (picture.width <= 0 || picture.height <= 0) return;
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, picture.x, picture.y, picture.width, picture.height, 0, 0, kScreenWidthPx,
                kScreenHeightPx, State.shown.data(), reinterpret_cast<const BITMAPINFO*>(&State.bitmap),
                DIB_RGB_COLORS, SRCCOPY);
}

void ToggleFullscreen() {
  const LONG_PTR style = GetWindowLongPtrW(State.window, GWL_STYLE);
  if (!State.fullscreen) {
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    State.placement_before_fullscreen.length = sizeof(WINDOWPLACEMENT);
    if (!GetWindowPlacement(State.window, &State.placement_before_fullscreen) ||
        !GetMonitorInfoW(MonitorFromWindow(State.window, MONITOR_DEFAULTTONEAREST), &monitor)) {
      return;
    }
    SetWindowLongPtrW(State.window, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW));
    const RECT& area = monitor.rcMonitor;
    SetWindowPos(State.window, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  } else {
    SetWindowLongPtrW(State.window, GWL_STYLE, style | WS_OVERLAPPEDWINDOW);
    SetWindowPlacement(State.window, &State.placement_before_fullscreen);
    SetWindowPos(State.window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  }
  State.fullscreen = !State.fullscreen;
}

bool Held(int virtual_key) { return (GetKeyState(virtual_key) & 0x8000) != 0; }

// The names the page's translation knows, of the keys that type no character.
const char* NameOfKey(WPARAM virtual_key) {
  static constexpr const char* kFunctionKeys[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                                  "F7", "F8", "F9", "F10", "F11", "F12"};
  if (virtual_key >= VK_F1 && virtual_key <= VK_F12) return kFunctionKeys[virtual_key - VK_F1];
  switch (virtual_key) {
    case VK_RETURN:
      return "Enter";
    case VK_BACK:
      return "Backspace";
    case VK_TAB:
      return "Tab";
    case VK_ESCAPE:
      return "Escape";
    case VK_HOME:
      return "Home";
    case VK_END:
      return "End";
    case VK_PRIOR:
      return "PageUp";
    case VK_NEXT:
      return "PageDown";
    case VK_UP:
      return "ArrowUp";
    case VK_DOWN:
      return "ArrowDown";
    case VK_LEFT:
      return "ArrowLeft";
    case VK_RIGHT:
      return "ArrowRight";
    case VK_INSERT:
      return "Insert";
    case VK_DELETE:
      return "Delete";
    case VK_CANCEL:  // Ctrl+Pause
    case VK_PAUSE:
      return "Pause";
    case VK_SCROLL:
      return "ScrollLock";
    default:
      return nullptr;
  }
}

// A key press the program takes from its key (true), or one left to the layout's WM_CHAR (false).
bool TakeKeyDown(WPARAM virtual_key, LPARAM details) {
  // AltGr is the right Alt, which Windows reports as Ctrl and Alt together.
  const bool alt_graph = Held(VK_RMENU) && Held(VK_CONTROL);
  PageKeyEvent event;
  event.ctrl = Held(VK_CONTROL);
  event.alt = Held(VK_MENU);
  event.shift = Held(VK_SHIFT);
  // F5, F11, F12, Ctrl+C and Shift+Tab are the program's keys here, as in the Linux window.
  event.leave_browser_keys = false;
  event.alt_graph = alt_graph;
  event.repeat = (details & (1L << 30)) != 0;
  char letter[2] = {};
  char code[8] = {};
  if (const char* name = NameOfKey(virtual_key); name != nullptr) {
    event.key = name;
    event.code = name;
  } else if ((event.ctrl || event.alt) && !alt_graph && virtual_key >= 'A' && virtual_key <= 'Z') {
    letter[0] = static_cast<char>('a' + (virtual_key - 'A'));
    std::memcpy(code, "KeyA", 5);
    code[3] = static_cast<char>(virtual_key);
    event.key = letter;
    event.code = code;
  } else {
    return false;
  }
  const PageInput input = TranslatePageKey(event);
  if (input.action == PageAction::ToggleFullscreen) ToggleFullscreen();
  Queue(input.event);
  return true;
}

void TakeCharacter(wchar_t unit) {
  uint32_t code_point = unit;
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    State.high_surrogate = unit;
    return;
  }
  if (unit >= 0xDC00 && unit <= 0xDFFF) {
    if (State.high_surrogate == 0) return;
    code_point = 0x10000 + ((static_cast<uint32_t>(State.high_surrogate) - 0xD800) << 10) + (unit - 0xDC00);
  }
  State.high_surrogate = 0;
  if (code_point < 32) return;  // the control characters came from their keys
  char key[8] = {};
  EncodeUtf8(code_point, key);
  PageKeyEvent event;
  event.key = key;
  event.leave_browser_keys = false;
  Queue(TranslatePageKey(event).event);
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = BeginPaint(window, &paint);
      Paint(dc);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // the picture and its bars cover everything
    case WM_SIZE:
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_CHAR:
      TakeCharacter(static_cast<wchar_t>(w));
      return 0;
    case WM_SYSCHAR:
      return 0;  // Alt with a key came from its key; no menu, no beep
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      // Alt alone and F10 would open the window's menu and swallow the next key; Alt+F4 closes.
      if (w == VK_MENU || w == VK_F10) return 0;
      return DefWindowProcW(window, message, w, l);
    case WM_DPICHANGED: {
      const RECT* suggested = reinterpret_cast<const RECT*>(l);
      SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
      QueueQuit();
      return message == WM_QUERYENDSESSION ? TRUE : 0;
    case WM_ENDSESSION:
      // Windows may end the process once this returns. The quit WM_QUERYENDSESSION queued is
      // handed out before any further message is taken, and the program takes none while it saves,
      // so this comes only after the save (Windows waits for a program busy saving). A session
      // ended without asking first gets its quit here too, but the save cannot run inside this
      // message on the program's one thread: then it is done only if Windows lets the program on.
      if (w && State.queued_count == 0) QueueQuit();
      return 0;
    default:
      return DefWindowProcW(window, message, w, l);
  }
}

// Per-monitor DPI awareness where Windows has it (10, 1703 on), else the whole system's.
void BecomeDpiAware() {
  using SetContext = BOOL(WINAPI*)(HANDLE);
  const HMODULE user = GetModuleHandleW(L"user32.dll");
  const auto set_context = reinterpret_cast<SetContext>(
      reinterpret_cast<void*>(GetProcAddress(user, "SetProcessDpiAwarenessContext")));
  if (set_context == nullptr || !set_context(reinterpret_cast<HANDLE>(-4))) SetProcessDPIAware();
}

// The start size: the largest whole scale whose window fits the work area.
void StartSize(int& width_px, int& height_px) {
  RECT work = {0, 0, kScreenWidthPx, kScreenHeightPx};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT frame = {0, 0, 0, 0};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  const int frame_width = frame.right - frame.left;
  const int frame_height = frame.bottom - frame.top;
  const int scale = ScaleThatFits(work.right - work.left, work.bottom - work.top, frame_width, frame_height);
  width_px = kScreenWidthPx * scale + frame_width;
  height_px = kScreenHeightPx * scale + frame_height;
}

bool WakeReadable(int wake_fd) {
  if (wake_fd < 0) return false;
  DWORD waiting = 0;
  return PeekNamedPipe(reinterpret_cast<HANDLE>(_get_osfhandle(wake_fd)), nullptr, 0, nullptr, &waiting,
                       nullptr) &&
         waiting > 0;
}

void SetBitmap() {
  BITMAPINFOHEADER& header = State.bitmap.header;
  header.biSize = sizeof header;
  header.biWidth = kScreenWidthPx;
  header.biHeight = -kScreenHeightPx;  // top row first, as the framebuffer
  header.biPlanes = 1;
  header.biBitCount = 8;
  header.biCompression = BI_RGB;
  header.biClrUsed = kColourCount;
  for (int i = 0; i < kColourCount; ++i) {
    State.bitmap.colours[i] = {kPalette[i].blue, kPalette[i].green, kPalette[i].red, 0};
  }
}

class Window final : public DisplayBackend {
 public:
  bool Open() override {
    if (State.open) return true;
    BecomeDpiAware();
    const HINSTANCE program = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class = {};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = WindowProcedure;
    window_class.hInstance = program;
    window_class.hIcon = LoadIconW(program, MAKEINTRESOURCEW(kIconResource));
    window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    window_class.lpszClassName = kWindowClass;
    if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
      FormatFailure("the window class was refused");
      return false;
    }
    SetBitmap();
    int width_px = 0;
    int height_px = 0;
    StartSize(width_px, height_px);
    State.window = CreateWindowExW(0, kWindowClass, kWindowTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                   CW_USEDEFAULT, width_px, height_px, nullptr, nullptr, program, nullptr);
    if (State.window == nullptr) {
      FormatFailure("the window system refused a window");
      return false;
    }
    ShowWindow(State.window, SW_SHOWNORMAL);
    UpdateWindow(State.window);
    State.open = true;
    State.queued_count = 0;
    return true;
  }

  const char* OpenFailure() const override { return State.open_failure; }

  void Close() override {
    if (!State.open) return;
    DestroyWindow(State.window);
    State.window = nullptr;
    State.open = false;
  }

  void Present(const Framebuffer& frame) override {
    if (!State.open || std::memcmp(State.shown.data(), frame.pixels.data(), State.shown.size()) == 0) return;
    State.shown = frame.pixels;
    const HDC dc = GetDC(State.window);
    Paint(dc);
    ReleaseDC(State.window, dc);
  }

  InputSource Source() const override { return InputSource::Keyboard; }

  InputEvent NextInput(InputWait wait, int wake_fd) override {
    assert(State.open && "keys come from the window: start graphics (InitGraph) before reading keys");
    for (;;) {
      if (State.queued_count > 0) {
        const InputEvent event = State.queued[State.queued_first];
        State.queued_first = (State.queued_first + 1) % kMaxQueuedEvents;
        --State.queued_count;
        return event;
      }
      if (wait == InputWait::UntilInput && WakeReadable(wake_fd)) return {};
      MSG message;
      if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        const bool key_down = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
        if (key_down && message.hwnd == State.window && TakeKeyDown(message.wParam, message.lParam)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
        continue;
      }
      if (wait == InputWait::No) return {};
      MsgWaitForMultipleObjects(0, nullptr, FALSE, kWakeSliceMs, QS_ALLINPUT);
    }
  }

 private:
  static void FormatFailure(const char* what) {
    char reason[160] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0,
                   reason, sizeof reason, nullptr);
    reason[std::strcspn(reason, "\r\n")] = '\0';
    std::snprintf(State.open_failure, sizeof State.open_failure, "%s: %s", what, reason);
  }
};

}  // namespace

extern "C" __declspec(dllexport) const WindowModule* PeoplexWindowModule() {
  static Window window;
  static const WindowModule module = {kWindowModuleInterfaceVersion, &window};
  return &module;
}

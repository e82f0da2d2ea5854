// The text console: cursor, text colour, key reads, line input and line output, over graphics as
// cells in the framebuffer and otherwise on standard output. Keys come from the key queue; it shows
// no cursor mark.
#include "platform/input/console.h"

#include <unistd.h>

#include <array>
#include <cassert>
#include <cstdio>
#include <cstring>

#include "glyph_tables.h"
#include "platform/display/active_backend.h"
#include "platform/display/framebuffer.h"
#include "platform/display/graphics.h"
#include "platform/display/screen_text.h"
#include "platform/display/screenshot.h"
#include "platform/input/keyboard.h"
#include "platform/program/io_status.h"
#include "platform/program/program.h"
#include "platform/program/trace.h"
#include "platform/text/code_page_437.h"
#include "platform/text/key_codes.h"

namespace {

constexpr int kWindowHeightPx = kConsoleRows * kCellHeightPx;
constexpr int kBlinkFlag = 16;
constexpr int kStandardOutputFd = 1;
// The colour of the text screen before the program sets one: light grey.
constexpr int kStartTextColour = 7;

// ANSI foreground codes in colour-index order (0 black ... 7 light grey, 8 dark grey ... 15 white).
constexpr std::array<int, 16> kAnsiForeground = {30, 34, 32, 36, 31, 35, 33, 37,
                                                 90, 94, 92, 96, 91, 95, 93, 97};

enum class DisplayMode { TextScreen, Graphics };

struct ConsoleState {
  int column = 1;
  int row = 1;
  int colour = kStartTextColour;  // 0..15, plus kBlinkFlag
  DisplayMode mode = DisplayMode::TextScreen;
  // The last line any ReadLine returned, whole, for Ctrl-D and Ctrl-F.
  std::array<uint8_t, kLineInputMaxChars> previous_line{};
  int previous_length = 0;
};

ConsoleState& State() {
  static ConsoleState state;
  return state;
}

// Switching the display between text and graphics puts the cursor at the top left, as a mode
// change does; the console notices it at its next operation.
ConsoleState& Current() {
  ConsoleState& state = State();
  const DisplayMode mode = GraphicsStarted() ? DisplayMode::Graphics : DisplayMode::TextScreen;
  if (mode != state.mode) {
    state.mode = mode;
    state.column = 1;
    state.row = 1;
  }
  return state;
}

bool OverGraphics() { return Current().mode == DisplayMode::Graphics; }

uint8_t ForegroundColour() { return static_cast<uint8_t>(State().colour % kBlinkFlag); }

// ---- The text screen: standard output ----

bool OutputIsTerminal() { return isatty(kStandardOutputFd) == 1; }

void WriteOutput(const char* bytes, size_t length) {
  std::fwrite(bytes, 1, length, stdout);
  std::fflush(stdout);
}

void WriteOutput(const char* text) { WriteOutput(text, std::strlen(text)); }

// Bytes as the text screen shows them. A terminal gets the code page 437 characters from 128 up as
// UTF-8; a file or pipe gets the bytes as they are.
void WriteTextScreenBytes(const uint8_t* bytes, int length) {
  if (!OutputIsTerminal()) {
    WriteOutput(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    return;
  }
  constexpr int kChunkBytes = 64;
  char encoded[kChunkBytes * 3];
  for (int at = 0; at < length; at += kChunkBytes) {
    const int chunk = length - at < kChunkBytes ? length - at : kChunkBytes;
    const int used = Utf8FromCp437(bytes + at, chunk, encoded, static_cast<int>(sizeof encoded));
    WriteOutput(encoded, static_cast<size_t>(used));
  }
}

// ---- Cells over graphics ----

void FillCell(int column, int row, uint8_t character, uint8_t colour) {
  const int left_px = (column - 1) * kCellWidthPx;
  const int top_px = (row - 1) * kCellHeightPx;
  NoteCell(left_px, top_px, character, colour);
  Framebuffer& frame = Screen();
  for (int y = 0; y < kCellHeightPx; ++y) {
    const uint8_t bits = kCellFont8x16[character][y];
    for (int x = 0; x < kCellWidthPx; ++x) {
      const bool ink = (bits & (0x80 >> x)) != 0;
      PutPixel(frame, left_px + x, top_px + y, ink ? colour : 0);
    }
  }
}

void BlankCell(int column, int row) {
  const int left_px = (column - 1) * kCellWidthPx;
  const int top_px = (row - 1) * kCellHeightPx;
  NoteCell(left_px, top_px, ' ', 0);
  FillRectanglePixels(Screen(), left_px, top_px, left_px + kCellWidthPx - 1, top_px + kCellHeightPx - 1, 0);
}

// The window is the top 25 rows (400 pixels) of the screen; the rows of pixels below it stay.
void ScrollWindowUp() {
  Framebuffer& frame = Screen();
  const size_t row_bytes = static_cast<size_t>(kCellHeightPx) * kScreenWidthPx;
  const size_t window_bytes = static_cast<size_t>(kWindowHeightPx) * kScreenWidthPx;
  std::memmove(frame.pixels.data(), frame.pixels.data() + row_bytes, window_bytes - row_bytes);
  std::memset(frame.pixels.data() + window_bytes - row_bytes, 0, row_bytes);
  NoteCellsScrolledUp(kConsoleRows);
}

// ---- Keys ----

constexpr int kBreakExitStatus = 255;

void HonourBreak() {
  if (!BreakPending()) return;
  WriteBreakMark();
  HaltProgram(kBreakExitStatus);
}

void HonourQuitRequest() {
  if (QuitPending()) RunQuitHandler();
}

void PresentScreen() {
  if (GraphicsStarted()) ActiveBackend().Present(Screen());
}

// The second byte of a key without a character is taken with BeforeKey::Nothing, so one key gives
// one screenshot.
enum class BeforeKey { ShowScreen, Nothing };

uint8_t TakeKey(BeforeKey before) {
  RunKeyWaitProcedures();
  // What arrived meanwhile goes before the waiting keys: a Ctrl-Break discards them.
  TakeArrivedInput();
  HonourBreak();
  HonourQuitRequest();
  if (before == BeforeKey::ShowScreen) {
    PresentScreen();
    ScreenshotBeforeKey();
    ScreenTextBeforeKey();
  }
  while (!KeyQueued()) {
    WaitForInput();
    HonourBreak();
    HonourQuitRequest();
  }
  return TakeQueuedKey();
}

// ---- The cursor ----

// A line end: column 1 of the next row; on the last row the window scrolls (over graphics) and the
// cursor stays on that row.
void NewLine() {
  ConsoleState& state = Current();
  state.column = 1;
  if (state.row < kConsoleRows) {
    ++state.row;
  } else if (state.mode == DisplayMode::Graphics) {
    ScrollWindowUp();
  }
}

// One character at the cursor in the text colour; past column 80 the cursor wraps to the next row.
void PutCharacter(uint8_t character) {
  ConsoleState& state = Current();
  if (state.mode == DisplayMode::Graphics) {
    FillCell(state.column, state.row, character, ForegroundColour());
  } else {
    WriteTextScreenBytes(&character, 1);
  }
  if (++state.column > kConsoleColumns) NewLine();
}

void PutText(std::string_view text) {
  ConsoleState& state = Current();
  if (state.mode == DisplayMode::Graphics) {
    for (const char c : text) PutCharacter(static_cast<uint8_t>(c));
    return;
  }
  // The terminal wraps long lines itself; the cursor only keeps count.
  WriteTextScreenBytes(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
  for (size_t i = 0; i < text.size(); ++i) {
    if (++state.column > kConsoleColumns) NewLine();
  }
}

void PutLineEnd() {
  if (!OverGraphics()) WriteOutput("\r\n");
  NewLine();
}

// ---- Line input ----

// Cells of a line being typed, counted from the cell where it began. A line that wrapped on the
// last row scrolled the window, which moves its first cells up (or off the window).
struct LineCells {
  int start_column = 1;
  int start_row = 1;
  int scrolled_rows = 0;
};

// The cell of character `index` as a window position from 0; negative once scrolled off the top.
int CellIndex(const LineCells& cells, int index) {
  return (cells.start_row - 1 - cells.scrolled_rows) * kConsoleColumns + (cells.start_column - 1) + index;
}

void MoveCursorToCell(int cell_index) {
  ConsoleState& state = State();
  if (cell_index < 0) cell_index = 0;
  state.column = cell_index % kConsoleColumns + 1;
  state.row = cell_index / kConsoleColumns + 1;
}

void EchoCharacter(LineCells& cells, uint8_t character) {
  HonourBreak();
  const int row_before = State().row;
  const bool on_last_column = State().column == kConsoleColumns;
  PutCharacter(character);
  if (on_last_column && row_before == kConsoleRows) ++cells.scrolled_rows;
}

// Erases the last of `length` characters: its cell turns blank and the cursor goes back to it.
void EraseLastCharacter(const LineCells& cells, int length) {
  const int cell_index = CellIndex(cells, length - 1);
  MoveCursorToCell(cell_index);
  if (cell_index < 0) return;
  if (OverGraphics()) {
    BlankCell(State().column, State().row);
  } else {
    WriteOutput("\b \b");
  }
}

}  // namespace

uint8_t ReadKey() {
  const uint8_t key = TakeKey(BeforeKey::ShowScreen);
  Trace("key %d", key);
  return key;
}

bool KeyPressed() {
  HonourQuitRequest();
  PollInput();
  HonourQuitRequest();
  return KeyQueued() || BreakPending();
}

void AwaitKey() {
  RunKeyWaitProcedures();
  HonourQuitRequest();
  TakeArrivedInput();
  HonourQuitRequest();
  if (KeyQueued() || BreakPending()) return;
  PresentScreen();
  ScreenTextBeforeKey();
  while (!KeyQueued() && !BreakPending()) {
    WaitForInput();
    HonourQuitRequest();
  }
}

void ClearTextScreen() {
  ConsoleState& state = Current();
  Trace("cleartext");
  if (state.mode == DisplayMode::Graphics) {
    FillRectanglePixels(Screen(), 0, 0, kScreenWidthPx - 1, kWindowHeightPx - 1, 0);
    for (int row = 1; row <= kConsoleRows; ++row) {
      for (int column = 1; column <= kConsoleColumns; ++column) {
        NoteCell((column - 1) * kCellWidthPx, (row - 1) * kCellHeightPx, ' ', 0);
      }
    }
  } else if (OutputIsTerminal()) {
    WriteOutput("\x1b[2J\x1b[H");
  }
  state.column = 1;
  state.row = 1;
}

void SetTextColor(int colour) {
  assert(colour >= 0 && colour <= 255 && "SetTextColor takes 0..15, or 16 and up for blinking");
  ConsoleState& state = Current();
  state.colour = colour < kBlinkFlag ? colour : colour % kBlinkFlag + kBlinkFlag;
  Trace("textcolor %d", state.colour);
  if (state.mode == DisplayMode::TextScreen && OutputIsTerminal()) {
    char sequence[16];
    std::snprintf(sequence, sizeof sequence, "\x1b[%d;%dm", state.colour >= kBlinkFlag ? 5 : 25,
                  kAnsiForeground[state.colour % kBlinkFlag]);
    WriteOutput(sequence);
  }
}

void MoveCursor(int column, int row) {
  ConsoleState& state = Current();
  Trace("cursor %d %d", column, row);
  if (column < 1 || column > kConsoleColumns || row < 1 || row > kConsoleRows) return;
  state.column = column;
  state.row = row;
  if (state.mode == DisplayMode::TextScreen && OutputIsTerminal()) {
    char sequence[16];
    std::snprintf(sequence, sizeof sequence, "\x1b[%d;%dH", row, column);
    WriteOutput(sequence);
  }
}

int ReadLine(uint8_t* target, int max_chars) {
  assert(target != nullptr && max_chars >= 0 && max_chars <= kLineInputMaxChars &&
         "ReadLine needs a target of max_chars bytes, at most kLineInputMaxChars");
  ConsoleState& state = Current();
  LineCells cells = {state.column, state.row, 0};
  std::array<uint8_t, kLineInputMaxChars> line{};
  int length = 0;
  for (;;) {
    const uint8_t key = TakeKey(BeforeKey::ShowScreen);
    if (key == kKeyEnter) break;
    if (key == kKeyExtendedPrefix) {
      TakeKey(BeforeKey::Nothing);  // the scan code: a key without a character is ignored
    } else if (key >= 32) {
      if (length < kLineInputMaxChars) {
        line[length++] = key;
        EchoCharacter(cells, key);
      }
    } else if (key == kKeyBackspace || key == kKeyCtrlS) {
      if (length > 0) EraseLastCharacter(cells, length--);
    } else if (key == kKeyEsc || key == kKeyCtrlA) {
      while (length > 0) EraseLastCharacter(cells, length--);
    } else if (key == kKeyCtrlD) {
      if (length < state.previous_length) {
        line[length] = state.previous_line[length];
        EchoCharacter(cells, line[length++]);
      }
    } else if (key == kKeyCtrlF) {
      while (length < state.previous_length) {
        line[length] = state.previous_line[length];
        EchoCharacter(cells, line[length++]);
      }
    }
    // Every other control character (line feed, Tab, Ctrl-Z, ...) is ignored.
  }
  PutLineEnd();
  state.previous_line = line;
  state.previous_length = length;
  const int stored = length < max_chars ? length : max_chars;
  std::memcpy(target, line.data(), static_cast<size_t>(stored));
  TraceWithText(std::string_view(reinterpret_cast<const char*>(line.data()), static_cast<size_t>(length)),
                "readline %d %d %d", cells.start_column, cells.start_row, state.colour);
  return stored;
}

void WriteLine(std::string_view text) {
  HonourBreak();
  ConsoleState& state = Current();
  TraceWithText(text, "writeline %d", state.colour);
  // The I/O rule: a console write while a code is pending sends nothing and changes nothing.
  if (PendingIoStatus() != 0) return;
  PutText(text);
  PutLineEnd();
}

void WriteBreakMark() {
  PutText("^C");
  PutLineEnd();
}

int CursorColumn() { return Current().column; }
int CursorRow() { return Current().row; }

// The graphics operations: the driver check and display opening, outlines, lines and text in the
// stroked fonts or the built-in 8 x 8 fallback, all drawn into the framebuffer and traced.
// Showing the framebuffer is the display backend's business; nothing here presents or waits.
#include "platform/display/graphics.h"

#include <unistd.h>

#include <array>
#include <cassert>
#include <cstdint>
#include <cstdio>

#include "glyph_tables.h"
#include "platform/display/active_backend.h"
#include "platform/display/driver_file.h"
#include "platform/display/framebuffer.h"
#include "platform/display/screen_text.h"
#include "platform/display/stroke_font.h"
#include "platform/files/file.h"
#include "platform/program/program.h"
#include "platform/program/trace.h"
#include "shared_constants.h"

namespace {

// InitGraph's failure results.
constexpr int kInitDriverInvalid = 1;  // EGAVGA.BGI missing, unreadable or not a valid driver file
constexpr int kInitNoDisplay = 2;      // the display backend could not open

constexpr int kBitmapCellPx = 8;
// Lines are drawn point for point within this margin around the screen; only a line reaching
// further out is first cut to the margin, so that no coordinate can make the drawing run long.
constexpr int64_t kGuardPx = 4096;

enum class FontFile { NotRead, Valid, Refused };

struct LoadedFont {
  FontFile state = FontFile::NotRead;
  StrokeFont font;
};

struct GraphicsState {
  bool started = false;
  uint8_t colour = 15;
  int font_number = 0;  // 0: the built-in bitmap font, in force until a font is selected
  int size = 1;
  Horizontal horizontal = Horizontal::Left;
  Vertical vertical = Vertical::Top;
};

GraphicsState& State() {
  static GraphicsState state;
  return state;
}

// Fonts 1 and 2, each read from its file at its first selection after InitGraph. Apart from the
// settings they start as all zeros, so they take no room in the program file and no page of
// memory until a font is read into them.
std::array<LoadedFont, 2>& Fonts() {
  static std::array<LoadedFont, 2> fonts;
  return fonts;
}

void RequireGraphics() {
  if (State().started) return;
  static constexpr char kMessage[] = "BGI Error: Graphics not initialized (use InitGraph)\r\n";
  // Whatever the console has buffered goes out first, so the lines keep their order.
  std::fflush(stdout);
  std::fputs(kMessage, stdout);
  std::fflush(stdout);
  HaltProgram(1);
}

int Clamp64(int64_t value, int64_t low, int64_t high) {
  return static_cast<int>(value < low ? low : (value > high ? high : value));
}

bool InGuardBox(int64_t x, int64_t y) {
  return x >= -kGuardPx && x <= kScreenWidthPx + kGuardPx && y >= -kGuardPx &&
         y <= kScreenHeightPx + kGuardPx;
}

// Cuts the line to the guard box (Cohen-Sutherland on the guard box's edges), then draws it.
// Nearly every line lies inside the guard box already and is drawn as it is; the cutting below
// would give it exactly the same end points, at many times the cost.
void DrawClippedLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint8_t colour) {
  if ((x1 < 0 && x2 < 0) || (y1 < 0 && y2 < 0) || (x1 >= kScreenWidthPx && x2 >= kScreenWidthPx) ||
      (y1 >= kScreenHeightPx && y2 >= kScreenHeightPx)) {
    return;
  }
  if (InGuardBox(x1, y1) && InGuardBox(x2, y2)) {
    DrawLinePixels(Screen(), static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2),
                   static_cast<int>(y2), colour);
    return;
  }
  const double low_x = -kGuardPx;
  const double low_y = -kGuardPx;
  const double high_x = kScreenWidthPx + kGuardPx;
  const double high_y = kScreenHeightPx + kGuardPx;
  double ax = static_cast<double>(x1), ay = static_cast<double>(y1);
  double bx = static_cast<double>(x2), by = static_cast<double>(y2);
  auto outside = [&](double x, double y) {
    return (x < low_x ? 1 : 0) | (x > high_x ? 2 : 0) | (y < low_y ? 4 : 0) | (y > high_y ? 8 : 0);
  };
  for (int round = 0; round < 8; ++round) {
    const int code_a = outside(ax, ay);
    const int code_b = outside(bx, by);
    if ((code_a | code_b) == 0) break;
    if ((code_a & code_b) != 0) return;
    const int code = code_a != 0 ? code_a : code_b;
    double x = 0;
    double y = 0;
    if (code & 1) {
      y = ay + (by - ay) * (low_x - ax) / (bx - ax);
      x = low_x;
    } else if (code & 2) {
      y = ay + (by - ay) * (high_x - ax) / (bx - ax);
      x = high_x;
    } else if (code & 4) {
      x = ax + (bx - ax) * (low_y - ay) / (by - ay);
      y = low_y;
    } else {
      x = ax + (bx - ax) * (high_y - ay) / (by - ay);
      y = high_y;
    }
    if (code == code_a) {
      ax = x;
      ay = y;
    } else {
      bx = x;
      by = y;
    }
  }
  const auto guard = [](double v, int64_t low, int64_t high) {
    return Clamp64(static_cast<int64_t>(v < 0 ? v - 0.5 : v + 0.5), low, high);
  };
  DrawLinePixels(Screen(), guard(ax, -kGuardPx, kScreenWidthPx + kGuardPx),
                 guard(ay, -kGuardPx, kScreenHeightPx + kGuardPx),
                 guard(bx, -kGuardPx, kScreenWidthPx + kGuardPx),
                 guard(by, -kGuardPx, kScreenHeightPx + kGuardPx), colour);
}

// Font units to pixels, rounded to the nearest pixel (halves upwards, also below zero).
int64_t ScaleUnits(int64_t units, int scale) { return (units * scale + kStrokeScaleOne / 2) >> 10; }
static_assert(kStrokeScaleOne == 1 << 10, "ScaleUnits shifts by the scale's bits");

// The offset from the reference point to the text's left end or to its top or baseline.
int64_t HorizontalShift(Horizontal horizontal, int64_t width_px) {
  if (horizontal == Horizontal::Centre) return -width_px / 2;
  if (horizontal == Horizontal::Right) return -width_px;
  return 0;
}

// Whether every point of the text, drawn from `left` and `baseline`, lands on the screen.
bool StrokeTextOnScreen(const StrokeFont& font, StrokeScale scale, int64_t left, int64_t baseline,
                        int64_t advance_units) {
  return left + ScaleUnits(font.min_point_x, scale.x) >= 0 &&
         left + ScaleUnits(advance_units + font.max_point_x, scale.x) < kScreenWidthPx &&
         baseline + ScaleUnits(font.min_point_y, scale.y) >= 0 &&
         baseline + ScaleUnits(font.max_point_y, scale.y) < kScreenHeightPx;
}

// The strokes of a text that lies on the screen: each stroke point for point, with no clipping. A
// stroke's first point is the first pixel of its first line anyway, so only a one-point stroke is
// drawn as a dot of its own; the pixels are those of the clipped drawing below.
void DrawStrokeTextOnScreen(const StrokeFont& font, StrokeScale scale, int64_t left, int64_t baseline,
                            std::string_view text, uint8_t colour) {
  Framebuffer& frame = Screen();
  frame.known_black = false;
  int64_t pen_units = 0;
  for (const char c : text) {
    const StrokeGlyph& glyph = font.glyphs[static_cast<unsigned char>(c)];
    int points_in_stroke = 0;
    int last_x = 0;
    int last_y = 0;
    for (uint32_t i = glyph.first_point; i < glyph.first_point + glyph.point_count; ++i) {
      const StrokePoint point = font.points[i];
      if (point.x == kPenUp) {
        if (points_in_stroke == 1) frame.pixels[last_y * kScreenWidthPx + last_x] = colour;
        points_in_stroke = 0;
        continue;
      }
      const int point_x = static_cast<int>(left + ScaleUnits(pen_units + point.x, scale.x));
      const int point_y = static_cast<int>(baseline + ScaleUnits(point.y, scale.y));
      if (points_in_stroke > 0) DrawLinePixelsOnScreen(frame, last_x, last_y, point_x, point_y, colour);
      ++points_in_stroke;
      last_x = point_x;
      last_y = point_y;
    }
    if (points_in_stroke == 1) frame.pixels[last_y * kScreenWidthPx + last_x] = colour;
    pen_units += glyph.advance_units;
  }
}

void DrawStrokeText(const StrokeFont& font, int size, int64_t x, int64_t y, std::string_view text) {
  const GraphicsState& state = State();
  const StrokeScale scale = font.scales[size - 1];
  int64_t advance_units = 0;
  for (const char c : text) advance_units += font.glyphs[static_cast<unsigned char>(c)].advance_units;
  const int64_t left = x + HorizontalShift(state.horizontal, ScaleUnits(advance_units, scale.x));
  const int64_t cap_px = ScaleUnits(font.cap_height_units, scale.y);
  const int64_t baseline =
      y + (state.vertical == Vertical::Top ? cap_px : (state.vertical == Vertical::Centre ? cap_px / 2 : 0));
  NoteDrawnText(Clamp64(left, 0, kScreenWidthPx - 1), Clamp64(baseline - cap_px, 0, kScreenHeightPx - 1),
                Clamp64(left + ScaleUnits(advance_units, scale.x) - 1, 0, kScreenWidthPx - 1),
                Clamp64(baseline, 0, kScreenHeightPx - 1), text, state.colour);
  if (StrokeTextOnScreen(font, scale, left, baseline, advance_units)) {
    DrawStrokeTextOnScreen(font, scale, left, baseline, text, state.colour);
    return;
  }

  int64_t pen_units = 0;
  for (const char c : text) {
    const StrokeGlyph& glyph = font.glyphs[static_cast<unsigned char>(c)];
    bool pen_down = false;
    int64_t last_x = 0;
    int64_t last_y = 0;
    for (uint32_t i = glyph.first_point; i < glyph.first_point + glyph.point_count; ++i) {
      const StrokePoint point = font.points[i];
      if (point.x == kPenUp) {
        pen_down = false;
        continue;
      }
      const int64_t point_x = left + ScaleUnits(pen_units + point.x, scale.x);
      const int64_t point_y = baseline + ScaleUnits(point.y, scale.y);
      // A stroke's first point is drawn on its own too, so that a one-point stroke shows as a dot.
      DrawClippedLine(pen_down ? last_x : point_x, pen_down ? last_y : point_y, point_x, point_y,
                      state.colour);
      pen_down = true;
      last_x = point_x;
      last_y = point_y;
    }
    pen_units += glyph.advance_units;
  }
}

void DrawBitmapText(int64_t x, int64_t y, std::string_view text) {
  const GraphicsState& state = State();
  const int64_t left =
      x + HorizontalShift(state.horizontal, static_cast<int64_t>(text.size()) * kBitmapCellPx);
  // Bottom puts the cell's last row on y, top its first row; centre the middle between them.
  const int64_t top = state.vertical == Vertical::Top      ? y
                      : state.vertical == Vertical::Bottom ? y - (kBitmapCellPx - 1)
                                                           : y - kBitmapCellPx / 2;
  if (top >= kScreenHeightPx || top + kBitmapCellPx <= 0) return;
  NoteDrawnText(Clamp64(left, 0, kScreenWidthPx - 1), static_cast<int>(top < 0 ? 0 : top),
                Clamp64(left + static_cast<int64_t>(text.size()) * kBitmapCellPx - 1, 0, kScreenWidthPx - 1),
                Clamp64(top + kBitmapCellPx - 1, 0, kScreenHeightPx - 1), text, state.colour);
  for (size_t i = 0; i < text.size(); ++i) {
    const int64_t cell_x = left + static_cast<int64_t>(i) * kBitmapCellPx;
    if (cell_x >= kScreenWidthPx) break;
    if (cell_x + kBitmapCellPx <= 0) continue;
    const uint8_t* rows = kBitmapFont8x8[static_cast<unsigned char>(text[i])];
    for (int row = 0; row < kBitmapCellPx; ++row) {
      for (int column = 0; column < kBitmapCellPx; ++column) {
        if (rows[row] & (0x80 >> column)) {
          PutPixel(Screen(), static_cast<int>(cell_x + column), static_cast<int>(top + row), state.colour);
        }
      }
    }
  }
}

const char* DriverFileProblem(DriverFileResult result) {
  switch (result) {
    case DriverFileResult::Missing:
      return "is missing";
    case DriverFileResult::Unreadable:
      return "cannot be read";
    case DriverFileResult::WrongMode:
    case DriverFileResult::WrongPalette:
      return "is for another display";
    default:
      return "is damaged";
  }
}

// "cannot be opened: Too many open files (code 4)": a file that is there but could not be opened,
// with the system's reason and the code it gives, which no other folder would mend.
const char* OpenFailureText(char* out, size_t out_size) {
  std::snprintf(out, out_size, "cannot be opened: %s (code %d)", LastFileFailure(), LastFileFailureCode());
  return out;
}

// The stroked font in force, or nullptr when the bitmap font is.
const StrokeFont* FontInForce() {
  GraphicsState& state = State();
  if (state.font_number == 0) return nullptr;
  const LoadedFont& loaded = Fonts()[state.font_number - 1];
  return loaded.state == FontFile::Valid ? &loaded.font : nullptr;
}

}  // namespace

int InitGraph() {
  GraphicsState& state = State();
  if (!state.started) {
    const DriverFileResult driver_result = ReadDriverFile(kDriverFileName);
    if (driver_result == DriverFileResult::NotOpened) {
      char path[kPathBytes];
      char failure[160];
      TellUser("cannot start graphics: the display driver %s %s",
               PathInCurrentFolder(kDriverFileName, path, sizeof path),
               OpenFailureText(failure, sizeof failure));
      Trace("init %d", kInitDriverInvalid);
      return kInitDriverInvalid;
    }
    if (driver_result != DriverFileResult::Valid) {
      char path[kPathBytes];
      TellUser(
          "cannot start graphics: the display driver %s %s; start Peoplex in a folder that holds it "
          "(build/dist/), or with the peoplex command",
          PathInCurrentFolder(kDriverFileName, path, sizeof path), DriverFileProblem(driver_result));
      Trace("init %d", kInitDriverInvalid);
      return kInitDriverInvalid;
    }
    if (!ActiveBackend().Open()) {
      TellUser("cannot start graphics: %s", ActiveBackend().OpenFailure());
      Trace("init %d", kInitNoDisplay);
      return kInitNoDisplay;
    }
    state.started = true;
    PrepareScreenPages();
    state.colour = 15;
    state.font_number = 0;
    state.size = 1;
    state.horizontal = Horizontal::Left;
    state.vertical = Vertical::Top;
    FillFramebuffer(Screen(), 0);
  }
  Trace("init 0");
  return 0;
}

void CloseGraphics() {
  GraphicsState& state = State();
  Trace("closegraph");
  if (!state.started) return;
  ActiveBackend().Close();
  state.started = false;
  // The next InitGraph starts afresh: fonts are read again at their next selection.
  for (LoadedFont& loaded : Fonts()) loaded.state = FontFile::NotRead;
}

bool GraphicsStarted() { return State().started; }

void ClearScreen() {
  RequireGraphics();
  Trace("clear");
  FillFramebuffer(Screen(), 0);
  ForgetScreenText();
}

void SetDrawColor(int colour) {
  RequireGraphics();
  State().colour = static_cast<uint8_t>(colour & 15);
}

void DrawRectangle(int x1, int y1, int x2, int y2) {
  RequireGraphics();
  const uint8_t colour = State().colour;
  Trace("rect %d %d %d %d %d", x1, y1, x2, y2, colour);
  DrawClippedLine(x1, y1, x2, y1, colour);
  DrawClippedLine(x2, y1, x2, y2, colour);
  DrawClippedLine(x2, y2, x1, y2, colour);
  DrawClippedLine(x1, y2, x1, y1, colour);
}

void DrawLine(int x1, int y1, int x2, int y2) {
  RequireGraphics();
  const uint8_t colour = State().colour;
  Trace("line %d %d %d %d %d", x1, y1, x2, y2, colour);
  DrawClippedLine(x1, y1, x2, y2, colour);
}

void SelectFont(FontId font, int size) {
  RequireGraphics();
  const int number = static_cast<int>(font);
  assert((number == 1 || number == 2) && "SelectFont takes FontId::Triplex or FontId::Small");
  GraphicsState& state = State();
  state.font_number = number;
  // Sizes beyond the file's table are taken as its nearest size.
  state.size = size < 1 ? 1 : (size > kStrokeFontSizeCount ? kStrokeFontSizeCount : size);
  LoadedFont& loaded = Fonts()[number - 1];
  if (loaded.state == FontFile::NotRead) {
    const char* name = font == FontId::Triplex ? kTriplexFontFileName : kSmallFontFileName;
    const StrokeFontResult result = ReadStrokeFontFile(name, loaded.font);
    loaded.state = result == StrokeFontResult::Valid ? FontFile::Valid : FontFile::Refused;
    if (result != StrokeFontResult::Valid) {
      char path[kPathBytes];
      char failure[160];
      TellUser("the font %s %s; the built-in 8 x 8 font stands in",
               PathInCurrentFolder(name, path, sizeof path),
               result == StrokeFontResult::Missing     ? "is missing"
               : result == StrokeFontResult::NotOpened ? OpenFailureText(failure, sizeof failure)
                                                       : "is damaged");
    }
  }
}

void SetTextAlignment(Horizontal horizontal, Vertical vertical) {
  RequireGraphics();
  GraphicsState& state = State();
  state.horizontal = horizontal;
  state.vertical = vertical;
}

void DrawText(int x, int y, std::string_view text) {
  RequireGraphics();
  const GraphicsState& state = State();
  TraceWithText(text, "text %d %d %d %d %d %d %d", x, y, state.colour, state.font_number, state.size,
                static_cast<int>(state.horizontal), static_cast<int>(state.vertical));
  const StrokeFont* font = FontInForce();
  if (font != nullptr) {
    DrawStrokeText(*font, state.size, x, y, text);
  } else {
    DrawBitmapText(x, y, text);
  }
}

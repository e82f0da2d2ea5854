// The picture's place in a window of any size, which framebuffer rows changed since the picture
// was last shown, and the nearest-neighbour scaling of framebuffer rows into a surface's pixel
// memory. Pure arithmetic on memory: no window, no SDL.
#pragma once

#include <array>
#include <cstdint>

#include "platform/display/framebuffer.h"
#include "platform/display/palette.h"

struct PictureRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The largest whole-number scale, at least 1, at which the framebuffer's window together with its
// frame (the title bar and borders the desktop draws around it, `frame_width_px` and
// `frame_height_px` in all) fits the desktop's usable area (the screen less its panels).
int ScaleThatFits(int usable_width_px, int usable_height_px, int frame_width_px, int frame_height_px);

// The largest 4:3 rectangle that fits a window of this size, centred; the rest stays black.
PictureRect PictureRectangle(int window_width_px, int window_height_px);

// Runs of consecutive framebuffer rows, first and last row included. Changes further apart than
// kMaxRowRuns runs allow are joined into the last run.
constexpr int kMaxRowRuns = 16;
struct RowRun {
  int first = 0;
  int last = -1;
};
struct RowRuns {
  std::array<RowRun, kMaxRowRuns> runs{};
  int count = 0;
};

// The rows of `frame` that differ from `shown`, which is then brought up to date with them.
RowRuns TakeChangedRows(const Framebuffer& frame, Framebuffer& shown);
// Every row, for a picture drawn whole.
RowRuns AllRows();

// Pixel memory to scale into: rows `pitch_bytes` apart, 2, 3 or 4 bytes a pixel holding the low
// bytes of the pixel value (the host is little-endian), and each colour index's pixel value.
struct PixelTarget {
  uint8_t* pixels = nullptr;
  int pitch_bytes = 0;
  int bytes_per_pixel = 4;
  std::array<uint32_t, kColourCount> colour_values{};
};

// A rectangle of target pixels that scaling wrote.
struct TargetRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Each target pixel of `picture` takes the framebuffer pixel under its centre, so at a whole-number
// scale every framebuffer pixel becomes an exact square of target pixels. Only the target rows that
// show rows of `rows` are written; `written` receives one rectangle per run that reached the target
// (a run can vanish when the picture is smaller than the framebuffer). Returns how many.
int ScaleRows(const Framebuffer& frame, const PictureRect& picture, const RowRuns& rows, PixelTarget& target,
              std::array<TargetRect, kMaxRowRuns>& written);
// All of the picture.
void ScaleFrame(const Framebuffer& frame, const PictureRect& picture, PixelTarget& target);

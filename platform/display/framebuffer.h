// The one 640 x 480 framebuffer of colour indices, and the pixel-level drawing on it.
// Everything is clipped at the screen edge; nothing here fails or knows about windows.
#pragma once

#include <array>
#include <cstdint>

constexpr int kScreenWidthPx = 640;
constexpr int kScreenHeightPx = 480;

struct Framebuffer {
  std::array<uint8_t, kScreenWidthPx * kScreenHeightPx> pixels{};
  // True only while every pixel is known to be 0: a fill with 0 sets it, every drawing below
  // clears it, so that a clear of a screen that is already black writes nothing. Whoever writes
  // `pixels` other than through these functions sets it to false (moving black pixels around or
  // writing zeros keeps the screen black).
  bool known_black = true;
};

// The screen the program draws on. Backends show it; screenshots copy it.
Framebuffer& Screen();
// Gives the screen's pixels their memory at once, before the first drawing (they are all drawn
// on: the frame's sides run down every row). Changes no pixel.
void PrepareScreenPages();

// A fill with 0 of a frame that is known to be black already writes nothing.
void FillFramebuffer(Framebuffer& frame, uint8_t colour);
void PutPixel(Framebuffer& frame, int x, int y, uint8_t colour);  // outside the screen: nothing
uint8_t PixelAt(const Framebuffer& frame, int x, int y);          // outside the screen: 0
// Bresenham's line, both end points included; what falls off the screen is not set.
void DrawLinePixels(Framebuffer& frame, int x1, int y1, int x2, int y2, uint8_t colour);

// Bresenham's steps from (x1, y1) to (x2, y2), both ends included, each point handed to `plot`.
template <typename Plot>
inline void WalkLine(int x1, int y1, int x2, int y2, Plot plot) {
  const int dx = x2 > x1 ? x2 - x1 : x1 - x2;
  const int dy = y2 > y1 ? y1 - y2 : y2 - y1;
  const int step_x = x1 < x2 ? 1 : -1;
  const int step_y = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    plot(x1, y1);
    if (x1 == x2 && y1 == y2) break;
    const int doubled = 2 * error;
    if (doubled >= dy) {
      error += dy;
      x1 += step_x;
    }
    if (doubled <= dx) {
      error += dx;
      y1 += step_y;
    }
  }
}

// The same line for two ends on the screen (so every point between them is too), without the
// checks: the stroked text draws most of its strokes through this. Bresenham's walk above steps
// along the longer axis at every point and along the shorter one where its error says so; this
// does the same with the longer axis's step taken unconditionally, one point per step, so the
// pixels are exactly the walk's.
inline void DrawLinePixelsOnScreen(Framebuffer& frame, int x1, int y1, int x2, int y2, uint8_t colour) {
  frame.known_black = false;
  uint8_t* at = frame.pixels.data() + y1 * kScreenWidthPx + x1;
  const int dx = x2 > x1 ? x2 - x1 : x1 - x2;
  const int dy = y2 > y1 ? y1 - y2 : y2 - y1;  // zero or below
  const int step_x = x1 < x2 ? 1 : -1;
  const int step_y = y1 < y2 ? kScreenWidthPx : -kScreenWidthPx;
  int error = dx + dy;
  if (dx >= -dy) {
    // The walk's x step (2 * error >= dy) holds at every point of a line at most 45 degrees steep.
    for (int left = dx; left > 0; --left) {
      *at = colour;
      if (2 * error <= dx) {
        error += dx;
        at += step_y;
      }
      error += dy;
      at += step_x;
    }
  } else {
    // And its y step (2 * error <= dx) at every point of a steeper line.
    for (int left = -dy; left > 0; --left) {
      *at = colour;
      if (2 * error >= dy) {
        error += dy;
        at += step_x;
      }
      error += dx;
      at += step_y;
    }
  }
  *at = colour;
}
void FillRectanglePixels(Framebuffer& frame, int x1, int y1, int x2, int y2, uint8_t colour);

// The one 640 x 480 framebuffer of colour indices, and the pixel-level drawing on it.
// Everything is clipped at the screen edge; nothing here fails or knows about windows.
#pragma once

#include <array>
#include <cstdint>

constexpr int kScreenWidthPx = 640;
constexpr int kScreenHeightPx = 480;

struct Framebuffer {
  std::array<uint8_t, kScreenWidthPx * kScreenHeightPx> pixels{};
};

// The screen the program draws on. Backends show it; screenshots copy it.
Framebuffer& Screen();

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
// checks: the stroked text draws most of its strokes through this.
inline void DrawLinePixelsOnScreen(Framebuffer& frame, int x1, int y1, int x2, int y2, uint8_t colour) {
  uint8_t* const pixels = frame.pixels.data();
  const int dx = x2 > x1 ? x2 - x1 : x1 - x2;
  const int dy = y2 > y1 ? y1 - y2 : y2 - y1;
  const int step_x = x1 < x2 ? 1 : -1;
  const int step_y = y1 < y2 ? kScreenWidthPx : -kScreenWidthPx;
  int at = y1 * kScreenWidthPx + x1;
  const int end = y2 * kScreenWidthPx + x2;
  int error = dx + dy;
  for (;;) {
    pixels[at] = colour;
    if (at == end) break;
    const int doubled = 2 * error;
    if (doubled >= dy) {
      error += dy;
      at += step_x;
    }
    if (doubled <= dx) {
      error += dx;
      at += step_y;
    }
  }
}
void FillRectanglePixels(Framebuffer& frame, int x1, int y1, int x2, int y2, uint8_t colour);
// Moves everything up by `height_px` rows; the rows freed at the bottom turn black.
void ScrollUp(Framebuffer& frame, int height_px);

// The framebuffer's pixel drawing, every operation clipped at the screen edge.
#include "platform/display/framebuffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kPageBytes = 4096;
static_assert(sizeof(Framebuffer::pixels) % kPageBytes == 0, "the screen is whole pages");

}  // namespace

Framebuffer& Screen() {
  // Whole pages of its own, so that PrepareScreenPages can ask for exactly its pixels.
  alignas(kPageBytes) static Framebuffer screen;
  return screen;
}

void PrepareScreenPages() {
#ifdef MADV_POPULATE_WRITE
  // One call instead of a page fault at the first pixel drawn on each of its 75 pages; a system
  // that does not know the request (before Linux 5.14) takes the faults as before.
  madvise(Screen().pixels.data(), sizeof(Framebuffer::pixels), MADV_POPULATE_WRITE);
#endif
}

void FillFramebuffer(Framebuffer& frame, uint8_t colour) {
  if (colour == 0 && frame.known_black) return;
  frame.pixels.fill(colour);
  frame.known_black = colour == 0;
}

void PutPixel(Framebuffer& frame, int x, int y, uint8_t colour) {
  if (x < 0 || y < 0 || x >= kScreenWidthPx || y >= kScreenHeightPx) return;
  frame.pixels[y * kScreenWidthPx + x] = colour;
  frame.known_black = false;
}

uint8_t PixelAt(const Framebuffer& frame, int x, int y) {
  if (x < 0 || y < 0 || x >= kScreenWidthPx || y >= kScreenHeightPx) return 0;
  return frame.pixels[y * kScreenWidthPx + x];
}

namespace {

bool OnScreen(int x, int y) { return x >= 0 && y >= 0 && x < kScreenWidthPx && y < kScreenHeightPx; }

// A horizontal line at least this long is filled as one run of bytes.
constexpr int kFilledRunPx = 32;

}  // namespace

// Points off the screen are simply not set, so a line that leaves the screen keeps the same pixels
// where it is visible. A horizontal line is the run of pixels between its ends.
void DrawLinePixels(Framebuffer& frame, int x1, int y1, int x2, int y2, uint8_t colour) {
  frame.known_black = false;
  if (y1 == y2 && (x2 - x1 >= kFilledRunPx || x1 - x2 >= kFilledRunPx)) {
    if (y1 < 0 || y1 >= kScreenHeightPx) return;
    const int left = std::max(std::min(x1, x2), 0);
    const int right = std::min(std::max(x1, x2), kScreenWidthPx - 1);
    if (left <= right) {
      std::memset(frame.pixels.data() + y1 * kScreenWidthPx + left, colour,
                  static_cast<size_t>(right - left + 1));
    }
    return;
  }
  if (OnScreen(x1, y1) && OnScreen(x2, y2)) {
    DrawLinePixelsOnScreen(frame, x1, y1, x2, y2, colour);
    return;
  }
  WalkLine(x1, y1, x2, y2, [&frame, colour](int x, int y) { PutPixel(frame, x, y, colour); });
}

void FillRectanglePixels(Framebuffer& frame, int x1, int y1, int x2, int y2, uint8_t colour) {
  const int left = std::max(std::min(x1, x2), 0);
  const int right = std::min(std::max(x1, x2), kScreenWidthPx - 1);
  const int top = std::max(std::min(y1, y2), 0);
  const int bottom = std::min(std::max(y1, y2), kScreenHeightPx - 1);
  if (colour != 0) frame.known_black = false;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) frame.pixels[y * kScreenWidthPx + x] = colour;
  }
}

// The picture's place in a window of any size and the nearest-neighbour scaling of the framebuffer
// into a surface's pixel memory. Pure arithmetic on memory: no window, no SDL.
#pragma once

#include <array>
#include <cstdint>

#include "platform/framebuffer.h"
#include "platform/palette.h"

struct PictureRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The largest 4:3 rectangle that fits a window of this size, centred; the rest stays black.
PictureRect PictureRectangle(int window_width_px, int window_height_px);

// Pixel memory to scale into: rows `pitch_bytes` apart, 2, 3 or 4 bytes a pixel holding the low
// bytes of the pixel value (the host is little-endian), and each colour index's pixel value.
struct PixelTarget {
  uint8_t* pixels = nullptr;
  int pitch_bytes = 0;
  int bytes_per_pixel = 4;
  std::array<uint32_t, kColourCount> colour_values{};
};

// Each target pixel of `picture` takes the framebuffer pixel under its centre, so at a whole-number
// scale every framebuffer pixel becomes an exact square of target pixels.
void ScaleFrame(const Framebuffer& frame, const PictureRect& picture, PixelTarget& target);

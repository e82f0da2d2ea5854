// Pictures as the window tests compare them: RGB pixels read from the program's PNG screenshots and
// from the X server's PPM grabs, and the comparison of a window picture with a framebuffer picture.
// It decodes only what those two writers produce.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace xtest {

struct RgbImage {
  int width_px = 0;
  int height_px = 0;
  std::vector<uint8_t> rgb;  // row by row, three bytes a pixel

  // 0xRRGGBB; outside the picture: 0xFFFFFFFF, which no pixel has.
  uint32_t At(int x, int y) const;
};

std::optional<RgbImage> ReadPng(const std::string& path);
// A binary PPM (P6, maximum 255) as x_client.py writes it.
std::optional<RgbImage> ReadPpm(const std::string& path);

// Empty when `shown` is `frame` enlarged `scale` times, every frame pixel an exact scale x scale
// square; otherwise the first pixel that differs and what each picture holds there.
std::string DifferenceFromScaled(const RgbImage& shown, const RgbImage& frame, int scale);

struct PictureRectangle {
  int x = 0;
  int y = 0;
  int width_px = 0;
  int height_px = 0;
};

// Empty when `shown` is black outside `picture` and, inside it, shows every pixel of `frame` at the
// place of its centre (a frame pixel x lands at picture.x + (x + 1/2) * picture.width_px / width);
// otherwise the first place that differs. Meant for enlargements by any factor of at least 1.
std::string DifferenceFromFitted(const RgbImage& shown, const RgbImage& frame,
                                 const PictureRectangle& picture);

}  // namespace xtest

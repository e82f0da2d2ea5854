#include "platform/window/scaler.h"

#include <cstddef>
#include <cstring>

PictureRect PictureRectangle(int window_width_px, int window_height_px) {
  PictureRect picture;
  if (window_width_px * kScreenHeightPx <= window_height_px * kScreenWidthPx) {
    picture.width = window_width_px;
    picture.height = window_width_px * kScreenHeightPx / kScreenWidthPx;
  } else {
    picture.height = window_height_px;
    picture.width = window_height_px * kScreenWidthPx / kScreenHeightPx;
  }
  picture.x = (window_width_px - picture.width) / 2;
  picture.y = (window_height_px - picture.height) / 2;
  return picture;
}

void ScaleFrame(const Framebuffer& frame, const PictureRect& picture, PixelTarget& target) {
  const int bytes_per_pixel = target.bytes_per_pixel;
  for (int row = 0; row < picture.height; ++row) {
    const int source_y = (2 * row + 1) * kScreenHeightPx / (2 * picture.height);
    const uint8_t* source_row = &frame.pixels[static_cast<size_t>(source_y) * kScreenWidthPx];
    uint8_t* out = target.pixels + static_cast<ptrdiff_t>(picture.y + row) * target.pitch_bytes +
                   static_cast<ptrdiff_t>(picture.x) * bytes_per_pixel;
    for (int column = 0; column < picture.width; ++column) {
      const int source_x = (2 * column + 1) * kScreenWidthPx / (2 * picture.width);
      const uint32_t value = target.colour_values[source_row[source_x] & 0x0F];
      std::memcpy(out, &value, static_cast<size_t>(bytes_per_pixel));
      out += bytes_per_pixel;
    }
  }
}

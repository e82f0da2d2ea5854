// RGB pictures for the window tests: PNG screenshots and PPM grabs read, a window picture compared
// with a framebuffer picture scaled or fitted into it.
#include "tests/support/rgb_image.h"

#include <png.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace xtest {

// Loads pictures into tightly packed rows of three-byte pixels and compares two of them pixel by
// pixel through At. The readers return nullopt rather than a partly filled picture. The
// comparisons stop at the first mismatch and describe it, and an empty string means a match. At
// answers a place outside the picture with a value above 24 bits, so a coordinate that misses one
// picture cannot equal a real pixel of the other.
uint32_t RgbImage::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_px || y >= height_px) return 0xFFFFFFFF;
  // Widened before multiplying, to keep large pictures out of int overflow. In a 640 wide picture,
  // (3, 2) starts at byte (2 * 640 + 3) * 3 = 3849.
  const size_t at = (static_cast<size_t>(y) * width_px + x) * 3;
  return (uint32_t{rgb[at]} << 16) | (uint32_t{rgb[at + 1]} << 8) | rgb[at + 2];
}

std::optional<RgbImage> ReadPng(const std::string& path) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
  // Set between the two libpng calls: the first reads the header and fills in the file's own
  // format, and the second converts to the one asked for here. PNG_IMAGE_SIZE below depends on it
  // too.
  image.format = PNG_FORMAT_RGB;
  RgbImage result;
  result.width_px = static_cast<int>(image.width);
  result.height_px = static_cast<int>(image.height);
  result.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows without padding, as At expects.
  if (png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return std::nullopt;
  }
  return result;
}

std::optional<RgbImage> ReadPpm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int width = 0;
  int height = 0;
  int maximum = 0;
  in >> magic >> width >> height >> maximum;
  // A header comment is refused as well, since '#' does not parse as a number.
  if (!in || magic != "P6" || maximum != 255 || width <= 0 || height <= 0) return std::nullopt;
  in.get();  // the one whitespace byte before the pixels
  RgbImage result;
  result.width_px = width;
  result.height_px = height;
  result.rgb.resize(static_cast<size_t>(width) * height * 3);
  in.read(reinterpret_cast<char*>(result.rgb.data()), static_cast<std::streamsize>(result.rgb.size()));
  // A file cut short is refused; bytes after the last pixel are ignored.
  if (in.gcount() != static_cast<std::streamsize>(result.rgb.size())) return std::nullopt;
  return result;
}

std::string DifferenceFromScaled(const RgbImage& shown, const RgbImage& frame, int scale) {
  std::ostringstream report;
  // Once the sizes agree, each window pixel divided by the scale falls inside the frame.
  if (shown.width_px != frame.width_px * scale || shown.height_px != frame.height_px * scale) {
    report << "shown " << shown.width_px << "x" << shown.height_px << ", expected " << frame.width_px * scale
           << "x" << frame.height_px * scale;
    return report.str();
  }
  for (int y = 0; y < shown.height_px; ++y) {
    for (int x = 0; x < shown.width_px; ++x) {
      // Integer division maps a whole square to one frame pixel: at scale 3, columns 6, 7 and 8
      // all belong to frame column 2.
      const uint32_t expected = frame.At(x / scale, y / scale);
      const uint32_t actual = shown.At(x, y);
      if (expected != actual) {
        char text[160];
        std::snprintf(text, sizeof text, "window pixel (%d, %d) is %06X, framebuffer pixel (%d, %d) is %06X",
                      x, y, actual, x / scale, y / scale, expected);
        return text;
      }
    }
  }
  return "";
}

std::string DifferenceFromFitted(const RgbImage& shown, const RgbImage& frame,
                                 const PictureRectangle& picture) {
  char text[200];
  // The border is checked first, over the whole window; the second pass looks only at the centres
  // of the frame pixels.
  for (int y = 0; y < shown.height_px; ++y) {
    for (int x = 0; x < shown.width_px; ++x) {
      const bool inside = x >= picture.x && x < picture.x + picture.width_px && y >= picture.y &&
                          y < picture.y + picture.height_px;
      if (!inside && shown.At(x, y) != 0) {
        std::snprintf(text, sizeof text, "window pixel (%d, %d) outside the picture is %06X, not black", x, y,
                      shown.At(x, y));
        return text;
      }
    }
  }
  for (int y = 0; y < frame.height_px; ++y) {
    // The centre (y + 1/2) * height / frame height in whole numbers, doubled to avoid the half and
    // computed as long long against overflow. With 2 frame rows on 3 picture rows, y = 0 gives 3 /
    // 4 = 0 and y = 1 gives 9 / 4 = 2; row 1 is not looked at.
    const int shown_y =
        picture.y + static_cast<int>((2LL * y + 1) * picture.height_px / (2LL * frame.height_px));
    for (int x = 0; x < frame.width_px; ++x) {
      const int shown_x =
          picture.x + static_cast<int>((2LL * x + 1) * picture.width_px / (2LL * frame.width_px));
      // A picture rectangle that reaches beyond the window is reported here too, because At then
      // returns its outside value.
      if (shown.At(shown_x, shown_y) != frame.At(x, y)) {
        std::snprintf(text, sizeof text, "window pixel (%d, %d) is %06X, framebuffer pixel (%d, %d) is %06X",
                      shown_x, shown_y, shown.At(shown_x, shown_y), x, y, frame.At(x, y));
        return text;
      }
    }
  }
  return "";
}

}  // namespace xtest

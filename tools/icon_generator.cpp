// Build-time generator of the desktop icon: one list of shapes in the 16-colour palette, drawn as
// PNGs for the desktop's icon sizes, as an SVG, and as a C++ table of colour indices for the window.
// It draws nothing at run time and knows nothing of the desktop; the install rules place its files.
//
// Usage: icon_generator OUT_DIR
// Writes OUT_DIR/icon-48.png, -64, -128, -256, OUT_DIR/icon.svg, OUT_DIR/window_icon.h and .cpp.

#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/palette.h"

namespace {

// The icon is drawn on a square of kUnits x kUnits units; a pixel of a size-N picture covers
// kUnits / N units and takes the colour of the last shape that holds its centre.
constexpr double kUnits = 256.0;
// The colour index of pixels no shape covers: transparent.
constexpr int kClear = kColourCount;
constexpr int kPngSizesPx[] = {48, 64, 128, 256};
constexpr int kWindowIconSizePx = 64;

struct Box {
  double left;
  double top;
  double right;
  double bottom;
  bool Holds(double x, double y) const { return x >= left && x < right && y >= top && y < bottom; }
};

enum class Kind { Rectangle, RoundedRectangle, Disc };

struct Shape {
  Kind kind;
  int colour;
  Box box;                  // the rectangle, or the disc's bounding square
  double corner_radius;     // rounded rectangles only
  std::optional<Box> clip;  // the part of the shape that is drawn; all of it when unset
};

Shape Rect(int colour, double left, double top, double right, double bottom) {
  return {Kind::Rectangle, colour, {left, top, right, bottom}, 0, std::nullopt};
}
Shape Rounded(int colour, double left, double top, double right, double bottom, double radius) {
  return {Kind::RoundedRectangle, colour, {left, top, right, bottom}, radius, std::nullopt};
}
Shape Disc(int colour, double centre_x, double centre_y, double radius) {
  return {Kind::Disc,
          colour,
          {centre_x - radius, centre_y - radius, centre_x + radius, centre_y + radius},
          0,
          std::nullopt};
}

// A monitor showing the program's own screen: the red frame and title band with a yellow title,
// a person in light cyan beside three rows of light-green data.
std::vector<Shape> IconShapes() {
  const Box screen = {28, 30, 228, 190};
  Shape shoulders = Disc(11, 78, 182, 34);
  shoulders.clip = Box{34, 36, 222, 178};
  return {
      Rounded(7, 10, 12, 246, 208, 22),  // the case
      Rect(8, 110, 208, 146, 226),       // the neck of the stand
      Rounded(7, 64, 224, 192, 244, 8),  // its foot
      Rect(0, screen.left, screen.top, screen.right, screen.bottom),
      Rect(12, 34, 36, 222, 42),  // the frame: top, bottom, left, right edges
      Rect(12, 34, 178, 222, 184),
      Rect(12, 34, 36, 40, 184),
      Rect(12, 216, 36, 222, 184),
      Rect(12, 34, 76, 222, 82),  // the line under the title band
      Rect(14, 70, 52, 186, 62),  // the title
      Disc(11, 78, 112, 18),      // the person's head
      shoulders,
      Rect(10, 124, 100, 204, 108),  // three rows of data
      Rect(10, 124, 124, 190, 132),
      Rect(10, 124, 148, 198, 156),
  };
}

bool Covers(const Shape& shape, double x, double y) {
  if (shape.clip.has_value() && !shape.clip->Holds(x, y)) return false;
  const Box& box = shape.box;
  switch (shape.kind) {
    case Kind::Rectangle:
      return box.Holds(x, y);
    case Kind::RoundedRectangle: {
      if (!box.Holds(x, y)) return false;
      const double r = shape.corner_radius;
      const double nearest_x = std::fmin(std::fmax(x, box.left + r), box.right - r);
      const double nearest_y = std::fmin(std::fmax(y, box.top + r), box.bottom - r);
      return std::hypot(x - nearest_x, y - nearest_y) <= r;
    }
    case Kind::Disc: {
      const double r = (box.right - box.left) / 2;
      return std::hypot(x - (box.left + r), y - (box.top + r)) <= r;
    }
  }
  return false;
}

std::vector<uint8_t> Draw(const std::vector<Shape>& shapes, int size_px) {
  std::vector<uint8_t> pixels(static_cast<size_t>(size_px) * size_px, kClear);
  const double units_per_px = kUnits / size_px;
  for (int y = 0; y < size_px; ++y) {
    for (int x = 0; x < size_px; ++x) {
      for (const Shape& shape : shapes) {
        if (Covers(shape, (x + 0.5) * units_per_px, (y + 0.5) * units_per_px)) {
          pixels[static_cast<size_t>(y) * size_px + x] = static_cast<uint8_t>(shape.colour);
        }
      }
    }
  }
  return pixels;
}

// An 8-bit palette PNG: the 16 colours, then the transparent entry.
bool WritePng(const std::string& path, const std::vector<uint8_t>& pixels, int size_px) {
  std::vector<uint8_t> colour_map;
  for (const Rgb& colour : kPalette)
    colour_map.insert(colour_map.end(), {colour.red, colour.green, colour.blue, 255});
  colour_map.insert(colour_map.end(), {0, 0, 0, 0});
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size_px);
  image.height = static_cast<png_uint_32>(size_px);
  image.format = PNG_FORMAT_RGBA_COLORMAP;
  image.colormap_entries = kColourCount + 1;
  return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), size_px, colour_map.data()) != 0;
}

std::string Hex(int colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", kPalette[colour].red, kPalette[colour].green,
                kPalette[colour].blue);
  return text;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string Svg(const std::vector<Shape>& shapes) {
  std::string out =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n";
  int clip_count = 0;
  for (const Shape& shape : shapes) {
    std::string clip_attribute;
    if (shape.clip.has_value()) {
      const std::string id = "clip" + std::to_string(++clip_count);
      const Box& clip = *shape.clip;
      out += "  <clipPath id=\"" + id + "\"><rect x=\"" + Number(clip.left) + "\" y=\"" + Number(clip.top) +
             "\" width=\"" + Number(clip.right - clip.left) + "\" height=\"" +
             Number(clip.bottom - clip.top) + "\"/></clipPath>\n";
      clip_attribute = " clip-path=\"url(#" + id + ")\"";
    }
    const Box& box = shape.box;
    const std::string fill = " fill=\"" + Hex(shape.colour) + "\"" + clip_attribute;
    if (shape.kind == Kind::Disc) {
      const double r = (box.right - box.left) / 2;
      out += "  <circle cx=\"" + Number(box.left + r) + "\" cy=\"" + Number(box.top + r) + "\" r=\"" +
             Number(r) + "\"" + fill + "/>\n";
    } else {
      out += "  <rect x=\"" + Number(box.left) + "\" y=\"" + Number(box.top) + "\" width=\"" +
             Number(box.right - box.left) + "\" height=\"" + Number(box.bottom - box.top) + "\"";
      if (shape.kind == Kind::RoundedRectangle) out += " rx=\"" + Number(shape.corner_radius) + "\"";
      out += fill + "/>\n";
    }
  }
  return out + "</svg>\n";
}

std::string WindowIconHeader() {
  return "// The window's icon, drawn by tools/icon_generator from the same shapes as the desktop icon.\n"
         "// Generated at build time; do not edit.\n"
         "#pragma once\n\n#include <cstdint>\n\n"
         "constexpr int kWindowIconSizePx = " +
         std::to_string(kWindowIconSizePx) +
         ";\n"
         "// Pixels not covered by the icon: transparent.\n"
         "constexpr uint8_t kWindowIconClear = " +
         std::to_string(kClear) +
         ";\n"
         "// Row by row from the top left: a palette colour index (0..15) or kWindowIconClear.\n"
         "extern const uint8_t kWindowIconPixels[kWindowIconSizePx * kWindowIconSizePx];\n";
}

std::string WindowIconSource(const std::vector<uint8_t>& pixels) {
  std::string out =
      "// Generated by tools/icon_generator; do not edit.\n#include \"window_icon.h\"\n\n"
      "const uint8_t kWindowIconPixels[kWindowIconSizePx * kWindowIconSizePx] = {\n";
  for (int y = 0; y < kWindowIconSizePx; ++y) {
    out += "   ";
    for (int x = 0; x < kWindowIconSizePx; ++x) {
      out += " " + std::to_string(pixels[static_cast<size_t>(y) * kWindowIconSizePx + x]) + ",";
    }
    out += "\n";
  }
  return out + "};\n";
}

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  file.close();
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
    return 2;
  }
  const std::string out_dir = argv[1];
  const std::vector<Shape> shapes = IconShapes();
  bool written = true;
  for (int size_px : kPngSizesPx) {
    written = written &&
              WritePng(out_dir + "/icon-" + std::to_string(size_px) + ".png", Draw(shapes, size_px), size_px);
  }
  written = written && WriteText(out_dir + "/icon.svg", Svg(shapes));
  written = written && WriteText(out_dir + "/window_icon.h", WindowIconHeader());
  written =
      written && WriteText(out_dir + "/window_icon.cpp", WindowIconSource(Draw(shapes, kWindowIconSizePx)));
  if (!written) {
    std::fprintf(stderr, "cannot write the icon files into %s\n", out_dir.c_str());
    return 1;
  }
  return 0;
}

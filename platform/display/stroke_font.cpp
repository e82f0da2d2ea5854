// Reads and checks a stroked font file whole, so that drawing can trust every index.
#include "platform/display/stroke_font.h"

#include <algorithm>
#include <cstring>

#include "platform/files/file.h"

namespace {

uint16_t Uint16At(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

uint32_t Uint32At(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

constexpr size_t kScalesAt = kStrokeFontHeaderBytes;
constexpr size_t kGlyphsAt = kScalesAt + kStrokeFontSizeCount * kStrokeFontScaleBytes;
constexpr size_t kPointsAt = kGlyphsAt + kStrokeFontGlyphCount * kStrokeFontGlyphBytes;

// The pen-up marker is only ever the pair (-128, -128); -128 anywhere else is a damaged file. In
// the same pass, the smallest and largest x and y of the points that are not pen-up marks (all 0
// when there are none).
bool CheckPointsAndFindBox(StrokeFont& font) {
  int min_x = 127, max_x = -128, min_y = 127, max_y = -128;
  bool well_formed = true;
  for (uint32_t i = 0; i < font.point_count; ++i) {
    const StrokePoint point = font.points[i];
    const bool x_up = point.x == kPenUp;
    const bool y_up = point.y == kPenUp;
    well_formed &= x_up == y_up;
    if (x_up) continue;
    min_x = std::min<int>(min_x, point.x);
    max_x = std::max<int>(max_x, point.x);
    min_y = std::min<int>(min_y, point.y);
    max_y = std::max<int>(max_y, point.y);
  }
  if (!well_formed) return false;
  const bool any = max_x >= min_x;
  font.min_point_x = any ? min_x : 0;
  font.max_point_x = any ? max_x : 0;
  font.min_point_y = any ? min_y : 0;
  font.max_point_y = any ? max_y : 0;
  return true;
}

}  // namespace

StrokeFontResult DecodeStrokeFont(const uint8_t* bytes, size_t size_bytes, StrokeFont& font) {
  if (size_bytes > static_cast<size_t>(kStrokeFontMaxBytes)) return StrokeFontResult::Oversized;
  if (size_bytes < sizeof kStrokeFontSignature) return StrokeFontResult::Truncated;
  if (std::memcmp(bytes, kStrokeFontSignature, sizeof kStrokeFontSignature) != 0) {
    return StrokeFontResult::WrongSignature;
  }
  if (size_bytes < kPointsAt) return StrokeFontResult::Truncated;
  if (Uint16At(bytes + 8) != kStrokeFontVersion) return StrokeFontResult::WrongVersion;
  font.cap_height_units = Uint16At(bytes + 10);
  font.descent_units = Uint16At(bytes + 12);
  const int size_count = Uint16At(bytes + 14);
  const int glyph_count = Uint16At(bytes + 16);
  const uint32_t point_count = Uint32At(bytes + 20);
  if (size_count != kStrokeFontSizeCount || glyph_count != kStrokeFontGlyphCount ||
      point_count > static_cast<uint32_t>(kStrokeFontMaxPoints) || font.cap_height_units == 0 ||
      font.cap_height_units > 127 || font.descent_units > 127 || Uint16At(bytes + 18) != 0) {
    return StrokeFontResult::Malformed;
  }
  const size_t expected_bytes = kPointsAt + static_cast<size_t>(point_count) * kStrokeFontPointBytes;
  if (size_bytes < expected_bytes) return StrokeFontResult::Truncated;
  if (size_bytes > expected_bytes) return StrokeFontResult::Oversized;

  for (int size = 0; size < kStrokeFontSizeCount; ++size) {
    const uint8_t* entry = bytes + kScalesAt + size * kStrokeFontScaleBytes;
    font.scales[size] = {Uint16At(entry), Uint16At(entry + 2)};
    if (font.scales[size].x == 0 || font.scales[size].y == 0 || font.scales[size].x > kStrokeScaleMax ||
        font.scales[size].y > kStrokeScaleMax) {
      return StrokeFontResult::Malformed;
    }
  }
  for (int glyph = 0; glyph < kStrokeFontGlyphCount; ++glyph) {
    const uint8_t* entry = bytes + kGlyphsAt + glyph * kStrokeFontGlyphBytes;
    StrokeGlyph& target = font.glyphs[glyph];
    target = {Uint16At(entry), Uint16At(entry + 2), Uint32At(entry + 4)};
    // Compared in 64 bits so that a huge first_point cannot wrap around into range.
    if (target.advance_units > 255 ||
        static_cast<uint64_t>(target.first_point) + target.point_count > point_count) {
      return StrokeFontResult::Malformed;
    }
  }
  font.point_count = point_count;
  // A point is its x byte and its y byte, in the file as in memory.
  static_assert(sizeof(StrokePoint) == kStrokeFontPointBytes);
  std::memcpy(font.points.data(), bytes + kPointsAt,
              static_cast<size_t>(point_count) * kStrokeFontPointBytes);
  if (!CheckPointsAndFindBox(font)) return StrokeFontResult::Malformed;
  return StrokeFontResult::Valid;
}

StrokeFontResult ReadStrokeFontFile(const char* path, StrokeFont& font) {
  // One byte more than the largest valid file, so that an oversized file is seen as such.
  static uint8_t buffer[kStrokeFontMaxBytes + 1];
  size_t size_bytes = 0;
  switch (ReadWholeFile(path, buffer, sizeof buffer, size_bytes)) {
    case WholeFileRead::Missing:
      return StrokeFontResult::Missing;
    case WholeFileRead::NotOpened:
      return StrokeFontResult::NotOpened;
    case WholeFileRead::Unreadable:
      return StrokeFontResult::Unreadable;
    case WholeFileRead::Read:
      break;
  }
  return DecodeStrokeFont(buffer, size_bytes, font);
}

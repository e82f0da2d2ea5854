/*
 * Reads a stroke font file into a StrokeFont and refuses one that breaks the format.
 * ReadStrokeFontFile fetches the bytes and DecodeStrokeFont checks and unpacks them: header first,
 * then the scales, glyphs and points, which lie one after another. The header's counts must fit
 * the exact file size before any table is read. Fields are stored in the caller's font as decoding
 * goes, so after any result other than Valid the font may be partly overwritten and must not be
 * used.
 */
#include "platform/stroke_font.h"

#include <algorithm>
#include <cstring>

#include "platform/file.h"

namespace {

// Low byte first, whatever the machine's own byte order: the bytes 0x34 0x12 give 0x1234.
uint16_t Uint16At(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

uint32_t Uint32At(const uint8_t* bytes) {
  // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
  // shifted into the sign bit.
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// Byte offsets of the three tables. Each starts where the one before it ends, so a change to an
// entry size or count moves all that follow.
constexpr size_t kScalesAt = kStrokeFontHeaderBytes;
constexpr size_t kGlyphsAt = kScalesAt + kStrokeFontSizeCount * kStrokeFontScaleBytes;
constexpr size_t kPointsAt = kGlyphsAt + kStrokeFontGlyphCount * kStrokeFontGlyphBytes;

// The pen-up marker is only ever the pair (-128, -128); -128 anywhere else is a damaged file.
bool PointsWellFormed(const StrokeFont& font) {
  for (uint32_t i = 0; i < font.point_count; ++i) {
    const StrokePoint point = font.points[i];
    // The two comparisons must agree: (-128, -128) and (5, 7) pass, (-128, 7) fails.
    if ((point.x == kPenUp) != (point.y == kPenUp)) return false;
  }
  return true;
}

// Finds the smallest box around all drawn points of the font, across glyphs. The first drawn point
// sets all four edges; starting from zero instead would wrongly pull the origin into the box.
void FindPointBox(StrokeFont& font) {
  bool first = true;
  for (uint32_t i = 0; i < font.point_count; ++i) {
    const StrokePoint point = font.points[i];
    // Testing x alone is enough, because PointsWellFormed has already run.
    if (point.x == kPenUp) continue;
    font.min_point_x = first ? point.x : std::min<int>(font.min_point_x, point.x);
    font.max_point_x = first ? point.x : std::max<int>(font.max_point_x, point.x);
    font.min_point_y = first ? point.y : std::min<int>(font.min_point_y, point.y);
    font.max_point_y = first ? point.y : std::max<int>(font.max_point_y, point.y);
    first = false;
  }
}

}  // namespace

StrokeFontResult DecodeStrokeFont(const uint8_t* bytes, size_t size_bytes, StrokeFont& font) {
  if (size_bytes > static_cast<size_t>(kStrokeFontMaxBytes)) return StrokeFontResult::Oversized;
  // Enough bytes for the signature are required before it is compared. The full table size is
  // checked only afterwards, so a short file of another kind is reported as WrongSignature, not
  // Truncated.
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
  // The size and glyph counts must equal the constants because the table offsets are built from
  // them. The limit on points has to hold before the expected size is worked out and points are
  // stored.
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
  // Must be set before the two helpers below, which loop up to font.point_count.
  font.point_count = point_count;
  for (uint32_t i = 0; i < point_count; ++i) {
    const uint8_t* entry = bytes + kPointsAt + static_cast<size_t>(i) * kStrokeFontPointBytes;
    // The bytes are signed coordinates: 0xFF is -1 and 0x80 is -128.
    font.points[i] = {static_cast<int8_t>(entry[0]), static_cast<int8_t>(entry[1])};
  }
  if (!PointsWellFormed(font)) return StrokeFontResult::Malformed;
  // Gives a font without drawn points a box of zeros, since FindPointBox then changes nothing.
  font.min_point_x = font.max_point_x = font.min_point_y = font.max_point_y = 0;
  FindPointBox(font);
  return StrokeFontResult::Valid;
}

StrokeFontResult ReadStrokeFontFile(const char* path, StrokeFont& font) {
  // One byte more than the largest valid file, so that an oversized file is seen as such.
  static uint8_t buffer[kStrokeFontMaxBytes + 1];
  // The buffer above is static, so it takes no stack space, but calls share it and must not
  // overlap.
  size_t size_bytes = 0;
  switch (ReadWholeFile(path, buffer, sizeof buffer, size_bytes)) {
    case WholeFileRead::Missing: return StrokeFontResult::Missing;
    case WholeFileRead::Unreadable: return StrokeFontResult::Unreadable;
    case WholeFileRead::Read: break;
  }
  return DecodeStrokeFont(buffer, size_bytes, font);
}

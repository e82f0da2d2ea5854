// A stroked font as loaded from its file (TRIP.CHR, LITT.CHR): per-character advance and pen
// strokes for all 256 code page 437 bytes, the cap height and a scale for each size.
// Decoding checks the whole file once, so drawing can trust every index; nothing here draws.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// File layout (little-endian; docs/file-formats.md has the full description).
inline constexpr char kStrokeFontSignature[8] = {'P', 'X', 'S', 'T', 'R', 'O', 'K', 'E'};
constexpr int kStrokeFontVersion = 1;
constexpr int kStrokeFontSizeCount = 10;  // sizes 1..10
constexpr int kStrokeFontGlyphCount = 256;
constexpr int kStrokeFontHeaderBytes = 24;
constexpr int kStrokeFontScaleBytes = 4;  // per size: x scale, y scale
constexpr int kStrokeFontGlyphBytes = 8;  // per glyph: advance, point count, first point
constexpr int kStrokeFontPointBytes = 2;  // per point: x, y
// A scale is pixels per font unit, times this.
constexpr int kStrokeScaleOne = 1024;
// Scales above this (16 pixels per unit, several times the largest size) are refused as damage.
constexpr int kStrokeScaleMax = 16 * kStrokeScaleOne;
// The point (-128, -128) lifts the pen; the next point starts a new stroke.
constexpr int8_t kPenUp = -128;
constexpr int kStrokeFontMaxBytes = 65536;
constexpr int kStrokeFontMaxPoints =
    (kStrokeFontMaxBytes - kStrokeFontHeaderBytes - kStrokeFontSizeCount * kStrokeFontScaleBytes -
     kStrokeFontGlyphCount * kStrokeFontGlyphBytes) /
    kStrokeFontPointBytes;

// Font units: x from the glyph's left edge (its advance runs from 0 to advance_units), y from the
// baseline, growing downwards, so the cap top is at -cap_height_units.
struct StrokePoint {
  int8_t x;
  int8_t y;
};

struct StrokeGlyph {
  uint16_t advance_units;
  uint16_t point_count;
  uint32_t first_point;
};

struct StrokeScale {
  uint16_t x;  // pixels per unit times kStrokeScaleOne
  uint16_t y;
};

struct StrokeFont {
  int cap_height_units = 0;
  int descent_units = 0;
  std::array<StrokeScale, kStrokeFontSizeCount> scales{};
  std::array<StrokeGlyph, kStrokeFontGlyphCount> glyphs{};
  uint32_t point_count = 0;
  std::array<StrokePoint, kStrokeFontMaxPoints> points{};
  // The smallest and largest x and y of all points but the pen-up marks (0 when there are none):
  // a text whose box from these lies on the screen needs no clipping.
  int min_point_x = 0;
  int max_point_x = 0;
  int min_point_y = 0;
  int max_point_y = 0;
};

enum class StrokeFontResult {
  Valid,
  Missing,     // there is no such file
  NotOpened,   // it cannot be opened (too many open files, no permission): LastFileFailure() says why
  Unreadable,  // reading it failed
  Truncated,   // shorter than its header and tables say
  Oversized,   // longer than its tables say, or over kStrokeFontMaxBytes
  WrongSignature,
  WrongVersion,
  Malformed,  // counts, scales or point ranges that do not fit together
};

// Checks `bytes` (exactly `size_bytes` long) and fills `font`. On any result but Valid the font's
// contents mean nothing and must not be used.
StrokeFontResult DecodeStrokeFont(const uint8_t* bytes, size_t size_bytes, StrokeFont& font);
// Reads and decodes the file at `path`, through one fixed static buffer.
StrokeFontResult ReadStrokeFontFile(const char* path, StrokeFont& font);

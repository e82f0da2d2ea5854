// Fuzz target: the stroked-font decoder (TRIP.CHR, LITT.CHR). Whatever the bytes, it returns a
// result; when it says Valid, every glyph's points lie inside the font's point table and every
// scale is within its limit, so drawing may trust them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/display/stroke_font.h"

namespace {

StrokeFont Font;

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "stroke font fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (DecodeStrokeFont(data, size, Font) != StrokeFontResult::Valid) return 0;
  Require(Font.point_count <= static_cast<uint32_t>(kStrokeFontMaxPoints),
          "more points than the table holds");
  for (const StrokeGlyph& glyph : Font.glyphs) {
    Require(static_cast<uint64_t>(glyph.first_point) + glyph.point_count <= Font.point_count,
            "a glyph's points lie outside the point table");
  }
  for (const StrokeScale& scale : Font.scales) {
    Require(scale.x <= kStrokeScaleMax && scale.y <= kStrokeScaleMax, "a scale above its limit");
  }
  return 0;
}

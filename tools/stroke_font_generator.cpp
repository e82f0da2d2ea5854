// Build-time generator of a stroked font file (TRIP.CHR, LITT.CHR) from a Hershey .jhf font of
// the printable ASCII characters, with the accented Latin letters of code page 437 composed from
// a base letter and an accent mark. It writes the file format of platform/display/stroke_font.h; it does
// not draw, and it leaves every byte without a glyph as an empty glyph with a space's advance.
//
// Usage: stroke_font_generator IN.jhf OUT.CHR --cap-px P1,...,P10 [--width-percent N] [--accent-weight N]
//   --cap-px         the cap height in pixels of sizes 1..10 (the size tuning lives in the file)
//   --width-percent  horizontal scale against the vertical one (default 100)
//   --accent-weight  how many side-by-side strokes an accent mark has (default 1), to match
//                    fonts whose letters are drawn with several parallel strokes

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/display/stroke_font.h"

namespace {

// Hershey units: y grows downwards, the capitals run from -12 (top) to the baseline at +9.
constexpr int kBaseline = 9;
constexpr int kCapTop = -12;
constexpr int kLowestDescender = 16;
constexpr int kSizeCount = kStrokeFontSizeCount;

struct Point {
  int x;
  int y;
};
using Stroke = std::vector<Point>;

struct HersheyGlyph {
  int left = 0;
  int right = 0;
  std::vector<Stroke> strokes;
};

bool ParseGlyph(const std::string& line, HersheyGlyph& glyph) {
  if (line.size() < 10) return false;
  const int pair_count = std::atoi(line.substr(5, 3).c_str());
  const std::string body = line.substr(8);
  if (pair_count < 1 || body.size() < static_cast<size_t>(pair_count) * 2) return false;
  glyph.left = body[0] - 'R';
  glyph.right = body[1] - 'R';
  Stroke stroke;
  for (int i = 1; i < pair_count; ++i) {
    const char x = body[2 * i];
    const char y = body[2 * i + 1];
    if (x == ' ' && y == 'R') {
      if (!stroke.empty()) glyph.strokes.push_back(stroke);
      stroke.clear();
    } else {
      stroke.push_back({x - 'R', y - 'R'});
    }
  }
  if (!stroke.empty()) glyph.strokes.push_back(stroke);
  return true;
}

enum class Accent { Acute, Grave, Circumflex, Diaeresis, Ring, Tilde, Cedilla };

struct Composite {
  int byte;
  char base;  // 'I' stands for the dotless i
  Accent accent;
};

// The accented Latin letters of code page 437.
constexpr Composite kComposites[] = {
    {128, 'C', Accent::Cedilla},    {129, 'u', Accent::Diaeresis}, {130, 'e', Accent::Acute},
    {131, 'a', Accent::Circumflex}, {132, 'a', Accent::Diaeresis}, {133, 'a', Accent::Grave},
    {134, 'a', Accent::Ring},       {135, 'c', Accent::Cedilla},   {136, 'e', Accent::Circumflex},
    {137, 'e', Accent::Diaeresis},  {138, 'e', Accent::Grave},     {139, 'I', Accent::Diaeresis},
    {140, 'I', Accent::Circumflex}, {141, 'I', Accent::Grave},     {142, 'A', Accent::Diaeresis},
    {143, 'A', Accent::Ring},       {144, 'E', Accent::Acute},     {147, 'o', Accent::Circumflex},
    {148, 'o', Accent::Diaeresis},  {149, 'o', Accent::Grave},     {150, 'u', Accent::Circumflex},
    {151, 'u', Accent::Grave},      {152, 'y', Accent::Diaeresis}, {153, 'O', Accent::Diaeresis},
    {154, 'U', Accent::Diaeresis},  {160, 'a', Accent::Acute},     {161, 'I', Accent::Acute},
    {162, 'o', Accent::Acute},      {163, 'u', Accent::Acute},     {164, 'n', Accent::Tilde},
    {165, 'N', Accent::Tilde},
};

// The degree sign of code page 437 is the small ring the Hershey set has in place of DEL.
constexpr int kDegreeByte = 248;
constexpr int kHersheyRing = 127;

// The accent mark's strokes, centred on x = `centre`, between the rows `top` and `bottom`.
std::vector<Stroke> AccentStrokes(Accent accent, int centre, int top, int bottom) {
  const int middle = (top + bottom) / 2;
  auto dot = [](int x, int y) {
    return Stroke{{x - 1, y - 1}, {x + 1, y - 1}, {x + 1, y + 1}, {x - 1, y + 1}, {x - 1, y - 1}};
  };
  switch (accent) {
    case Accent::Acute:
      return {{{centre - 1, bottom}, {centre + 2, top}}};
    case Accent::Grave:
      return {{{centre + 1, bottom}, {centre - 2, top}}};
    case Accent::Circumflex:
      return {{{centre - 3, bottom}, {centre, top}, {centre + 3, bottom}}};
    case Accent::Diaeresis:
      return {dot(centre - 3, middle), dot(centre + 3, middle)};
    case Accent::Ring:
      return {{{centre - 1, top},
               {centre + 1, top},
               {centre + 2, top + 1},
               {centre + 2, bottom - 1},
               {centre + 1, bottom},
               {centre - 1, bottom},
               {centre - 2, bottom - 1},
               {centre - 2, top + 1},
               {centre - 1, top}}};
    case Accent::Tilde:
      return {{{centre - 4, bottom},
               {centre - 3, top},
               {centre - 1, top},
               {centre + 1, bottom},
               {centre + 3, bottom},
               {centre + 4, top}}};
    case Accent::Cedilla:
      return {{{centre, kBaseline},
               {centre, kBaseline + 2},
               {centre + 2, kBaseline + 3},
               {centre + 1, kBaseline + 5},
               {centre - 2, kBaseline + 5}}};
  }
  return {};
}

HersheyGlyph Compose(const std::vector<HersheyGlyph>& ascii, const Composite& composite, int accent_weight) {
  const bool dotless_i = composite.base == 'I';
  HersheyGlyph glyph = ascii[(dotless_i ? 'i' : composite.base) - 32];
  if (dotless_i) {
    // The dot is every stroke that lies wholly above the x-height.
    std::vector<Stroke> stem;
    for (const Stroke& stroke : glyph.strokes) {
      bool above = true;
      for (const Point& point : stroke) above = above && point.y < -6;
      if (!above) stem.push_back(stroke);
    }
    glyph.strokes = stem;
  }
  int min_x = 1000;
  int max_x = -1000;
  for (const Stroke& stroke : glyph.strokes) {
    for (const Point& point : stroke) {
      min_x = std::min(min_x, point.x);
      max_x = std::max(max_x, point.x);
    }
  }
  const int centre = (min_x + max_x) / 2;
  const bool capital = std::isupper(static_cast<unsigned char>(composite.base)) && !dotless_i;
  // Lower-case marks sit between the x-height (-5) and the ascender line. Capital marks are kept
  // low over the cap top, so that an accented capital still fits a tight table row; the ring of
  // the A rests on its apex.
  const int top = capital ? kCapTop - 3 : kCapTop + 1;
  const int bottom = capital ? (composite.accent == Accent::Ring ? kCapTop : kCapTop - 1) : -7;
  for (const Stroke& stroke : AccentStrokes(composite.accent, centre, top, bottom)) {
    for (int copy = 0; copy < accent_weight; ++copy) {
      Stroke shifted = stroke;
      for (Point& point : shifted) point.x += copy;
      glyph.strokes.push_back(shifted);
    }
  }
  return glyph;
}

bool ParseCapHeights(const char* text, int (&cap_px)[kSizeCount]) {
  std::stringstream list(text);
  std::string item;
  int count = 0;
  while (std::getline(list, item, ',')) {
    if (count == kSizeCount) return false;
    cap_px[count] = std::atoi(item.c_str());
    if (cap_px[count] <= 0 || (count > 0 && cap_px[count] <= cap_px[count - 1])) return false;
    ++count;
  }
  return count == kSizeCount;
}

void PutUint16(std::string& out, int value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void PutUint32(std::string& out, uint32_t value) {
  PutUint16(out, static_cast<int>(value & 0xFFFF));
  PutUint16(out, static_cast<int>(value >> 16));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || std::strcmp(argv[3], "--cap-px") != 0) {
    std::fprintf(stderr,
                 "usage: %s IN.jhf OUT.CHR --cap-px P1,...,P10 [--width-percent N] [--accent-weight N]\n",
                 argv[0]);
    return 2;
  }
  int cap_px[kSizeCount];
  if (!ParseCapHeights(argv[4], cap_px)) {
    std::fprintf(stderr, "--cap-px wants %d growing pixel heights\n", kSizeCount);
    return 2;
  }
  int width_percent = 100;
  int accent_weight = 1;
  for (int i = 5; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--width-percent") == 0)
      width_percent = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--accent-weight") == 0)
      accent_weight = std::atoi(argv[i + 1]);
    else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }

  std::ifstream in(argv[1]);
  std::vector<HersheyGlyph> ascii;
  std::string line;
  while (std::getline(in, line)) {
    HersheyGlyph glyph;
    if (!ParseGlyph(line, glyph)) {
      std::fprintf(stderr, "%s: line %zu is not a Hershey glyph\n", argv[1], ascii.size() + 1);
      return 1;
    }
    ascii.push_back(glyph);
  }
  if (ascii.size() != 96) {
    std::fprintf(stderr, "%s: %zu glyphs, 96 wanted (characters 32 to 127)\n", argv[1], ascii.size());
    return 1;
  }

  std::vector<HersheyGlyph> glyphs(256);
  const HersheyGlyph& space = ascii[0];
  for (int byte = 0; byte < 256; ++byte) {
    glyphs[byte].left = space.left;
    glyphs[byte].right = space.right;
  }
  for (int byte = 32; byte < 127; ++byte) glyphs[byte] = ascii[byte - 32];
  glyphs[kDegreeByte] = ascii[kHersheyRing - 32];
  for (const Composite& composite : kComposites)
    glyphs[composite.byte] = Compose(ascii, composite, accent_weight);

  const int cap_units = kBaseline - kCapTop;
  std::string points;
  std::string table;
  uint32_t point_count = 0;
  for (int byte = 0; byte < 256; ++byte) {
    const HersheyGlyph& glyph = glyphs[byte];
    const uint32_t first = point_count;
    for (size_t s = 0; s < glyph.strokes.size(); ++s) {
      if (s > 0) {
        points.push_back(static_cast<char>(kPenUp));
        points.push_back(static_cast<char>(kPenUp));
        ++point_count;
      }
      for (const Point& point : glyph.strokes[s]) {
        const int x = point.x - glyph.left;
        const int y = point.y - kBaseline;
        if (x < -127 || x > 127 || y < -127 || y > 127) {
          std::fprintf(stderr, "byte %d: point out of range\n", byte);
          return 1;
        }
        points.push_back(static_cast<char>(x));
        points.push_back(static_cast<char>(y));
        ++point_count;
      }
    }
    PutUint16(table, glyph.right - glyph.left);
    PutUint16(table, static_cast<int>(point_count - first));
    PutUint32(table, first);
  }

  std::string out(kStrokeFontSignature, sizeof kStrokeFontSignature);
  PutUint16(out, kStrokeFontVersion);
  PutUint16(out, cap_units);
  PutUint16(out, kLowestDescender - kBaseline);  // descent
  PutUint16(out, kSizeCount);
  PutUint16(out, kStrokeFontGlyphCount);
  PutUint16(out, 0);  // reserved
  PutUint32(out, point_count);
  for (int size = 0; size < kSizeCount; ++size) {
    const int y_scale = (cap_px[size] * kStrokeScaleOne + cap_units / 2) / cap_units;
    PutUint16(out, (y_scale * width_percent + 50) / 100);
    PutUint16(out, y_scale);
  }
  out += table;
  out += points;

  std::ofstream file(argv[2], std::ios::binary);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  file.close();
  if (!file) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}

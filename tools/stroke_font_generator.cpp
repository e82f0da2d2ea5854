// Build-time generator of a stroked font file (TRIP.CHR, LITT.CHR) from a Hershey .jhf font of
// the printable ASCII characters: the accented Latin letters of code page 437 composed from a base
// letter and an accent mark, its Greek letters taken from a Hershey Greek font, its other letters
// and symbols built from the font's glyphs or drawn here. It writes the file format of
// platform/display/stroke_font.h; it does not draw, and it leaves every byte without a glyph (the
// box-drawing and control characters) as an empty glyph with a space's advance.
//
// Usage: stroke_font_generator IN.jhf OUT.CHR --cap-px P1,...,P10 [--width-percent N]
//                              [--accent-weight N] [--greek G.jhf]
//   --cap-px         the cap height in pixels of sizes 1..10 (the size tuning lives in the file)
//   --width-percent  horizontal scale against the vertical one (default 100)
//   --accent-weight  how many side-by-side strokes an accent mark has (default 1), to match
//                    fonts whose letters are drawn with several parallel strokes; the other
//                    strokes drawn here get the same weight
//   --greek          the Hershey Greek font of the same weight (without it, no Greek letters)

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

// The accent mark's strokes, centred on x = `centre`, between the rows `top` and `bottom`. The
// sizes are in font units but were chosen for the smallest size the screens draw (about 2.6 units
// a pixel): each mark keeps a blank pixel row from its letter and a shape of its own there.
std::vector<Stroke> AccentStrokes(Accent accent, int centre, int top, int bottom) {
  auto dot = [bottom](int x) {
    return Stroke{
        {x - 1, bottom}, {x + 1, bottom}, {x + 1, bottom - 2}, {x - 1, bottom - 2}, {x - 1, bottom}};
  };
  switch (accent) {
    case Accent::Acute:
      return {{{centre - 2, bottom}, {centre + 2, top}}};
    case Accent::Grave:
      return {{{centre + 2, bottom}, {centre - 2, top}}};
    case Accent::Circumflex:
      return {{{centre - 4, bottom}, {centre, top}, {centre + 4, bottom}}};
    case Accent::Diaeresis:
      return {dot(centre - 5), dot(centre + 5)};
    case Accent::Ring:
      return {{{centre - 1, top},
               {centre + 1, top},
               {centre + 3, top + 2},
               {centre + 3, bottom - 2},
               {centre + 1, bottom},
               {centre - 1, bottom},
               {centre - 3, bottom - 2},
               {centre - 3, top + 2},
               {centre - 1, top}}};
    case Accent::Tilde:
      return {{{centre - 5, bottom}, {centre - 2, top}, {centre + 2, bottom}, {centre + 5, top}}};
    case Accent::Cedilla:
      return {{{centre, kBaseline + 4},
               {centre + 2, kBaseline + 5},
               {centre + 1, kBaseline + 7},
               {centre - 2, kBaseline + 7}}};
  }
  return {};
}

int MinX(const HersheyGlyph& glyph) {
  int min_x = 1000;
  for (const Stroke& stroke : glyph.strokes)
    for (const Point& point : stroke) min_x = std::min(min_x, point.x);
  return min_x == 1000 ? 0 : min_x;
}

int MaxX(const HersheyGlyph& glyph) {
  int max_x = -1000;
  for (const Stroke& stroke : glyph.strokes)
    for (const Point& point : stroke) max_x = std::max(max_x, point.x);
  return max_x == -1000 ? 0 : max_x;
}

// Adds `strokes` to `glyph`, each `weight` times side by side one unit apart.
void AddStrokes(HersheyGlyph& glyph, const std::vector<Stroke>& strokes, int weight) {
  for (const Stroke& stroke : strokes) {
    for (int copy = 0; copy < weight; ++copy) {
      Stroke shifted = stroke;
      for (Point& point : shifted) point.x += copy;
      glyph.strokes.push_back(shifted);
    }
  }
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
  const int centre = (MinX(glyph) + MaxX(glyph)) / 2;
  const bool capital = std::isupper(static_cast<unsigned char>(composite.base)) && !dotless_i;
  const bool ring = composite.accent == Accent::Ring;
  // Lower-case marks sit between the x-height and the ascender line, with a pixel row to spare
  // at the smallest size. A table row has no room above the cap height, so an accented capital is
  // drawn shorter, as the code page's screen font does, with its mark at the cap height; the
  // ring, a row taller, gets a shorter letter still.
  if (capital) {
    const int body_top = ring ? kCapTop + 7 : kCapTop + 6;
    for (Stroke& stroke : glyph.strokes) {
      for (Point& point : stroke) {
        const int depth = point.y - kBaseline;  // negative above the baseline
        point.y =
            kBaseline + (depth * (kBaseline - body_top) - (kBaseline - kCapTop) / 2) / (kBaseline - kCapTop);
      }
    }
  }
  const int bottom = capital && !ring ? kCapTop : kCapTop + 3;
  const int top = capital || ring ? kCapTop - 2 : kCapTop - 1;
  AddStrokes(glyph, AccentStrokes(composite.accent, centre, top, bottom), accent_weight);
  return glyph;
}

// The glyph's points moved by (dx, dy) after scaling by `percent` around its left edge and the
// baseline; the advance scales with it.
HersheyGlyph Scaled(const HersheyGlyph& source, int percent, int dx, int dy) {
  HersheyGlyph glyph;
  auto scale = [percent](int value) { return (value * percent + (value < 0 ? -50 : 50)) / 100; };
  for (const Stroke& stroke : source.strokes) {
    Stroke moved;
    for (const Point& point : stroke)
      moved.push_back({scale(point.x - source.left) + dx, scale(point.y - kBaseline) + kBaseline + dy});
    glyph.strokes.push_back(moved);
  }
  glyph.left = 0;
  glyph.right = scale(source.right - source.left);
  return glyph;
}

// The glyph turned half round about its centre column and the row `centre_y` (the inverted
// question and exclamation marks).
HersheyGlyph Inverted(const HersheyGlyph& source, int centre_y) {
  HersheyGlyph glyph = source;
  const int centre_x2 = MinX(source) + MaxX(source);
  for (Stroke& stroke : glyph.strokes)
    for (Point& point : stroke) point = {centre_x2 - point.x, 2 * centre_y - point.y};
  return glyph;
}

// `second` put on the right of `first`, overlapping it by `overlap` units.
HersheyGlyph Joined(const HersheyGlyph& first, const HersheyGlyph& second, int overlap) {
  HersheyGlyph glyph = first;
  const int shift = (first.right - first.left) - overlap;
  for (const Stroke& stroke : second.strokes) {
    Stroke moved;
    for (const Point& point : stroke) moved.push_back({point.x - second.left + first.left + shift, point.y});
    glyph.strokes.push_back(moved);
  }
  glyph.right = first.right + (second.right - second.left) - overlap;
  return glyph;
}

HersheyGlyph Drawn(int left, int right, const std::vector<Stroke>& strokes, int weight) {
  HersheyGlyph glyph;
  glyph.left = left;
  glyph.right = right;
  AddStrokes(glyph, strokes, weight);
  return glyph;
}

// The code page's other letters, currency signs, fractions, quotes and symbols: borrowed from the
// Greek font where the page has a Greek letter, built from the font's own glyphs where one is
// near, and drawn here where neither is.
void AddSymbols(std::vector<HersheyGlyph>& glyphs, const std::vector<HersheyGlyph>& ascii,
                const std::vector<HersheyGlyph>& greek, int weight) {
  auto letter = [&ascii](char c) -> const HersheyGlyph& { return ascii[c - 32]; };
  if (!greek.empty()) {
    // The Greek font keeps its letters in the places of the Latin ones in alphabet order.
    constexpr struct {
      int byte;
      char latin;
    } kGreek[] = {{224, 'a'}, {225, 'b'}, {226, 'C'}, {227, 'p'}, {228, 'R'}, {229, 'r'}, {230, 'l'},
                  {231, 's'}, {232, 'U'}, {233, 'H'}, {234, 'X'}, {235, 'd'}, {237, 'u'}, {238, 'e'}};
    for (const auto& entry : kGreek) glyphs[entry.byte] = greek[entry.latin - 32];
  }

  glyphs[145] = Joined(letter('a'), letter('e'),
                       (letter('a').right - MaxX(letter('a'))) + (MinX(letter('e')) - letter('e').left) + 1);
  glyphs[146] = Drawn(
      -10, 12,
      {{{-9, 9}, {1, -12}, {10, -12}}, {{1, -12}, {1, 9}, {10, 9}}, {{1, -2}, {8, -2}}, {{-6, 2}, {1, 2}}},
      weight);
  HersheyGlyph cent = letter('c');
  const int cent_x = (MinX(cent) + MaxX(cent)) / 2;
  AddStrokes(cent, {{{cent_x, -9}, {cent_x, 13}}}, weight);
  glyphs[155] = cent;
  glyphs[156] =
      Drawn(-9, 9,
            {{{6, -9}, {5, -11}, {3, -12}, {1, -12}, {-1, -11}, {-2, -9}, {-2, 5}, {-3, 7}, {-6, 9}, {7, 9}},
             {{-6, -2}, {3, -2}}},
            weight);
  HersheyGlyph yen = letter('Y');
  AddStrokes(yen, {{{-5, -1}, {5, -1}}, {{-5, 3}, {5, 3}}}, weight);
  glyphs[157] = yen;
  glyphs[158] = Joined(Scaled(letter('P'), 80, 0, 0), Scaled(letter('t'), 80, 0, 0), 2);
  glyphs[159] =
      Drawn(-7, 7,
            {{{6, -11}, {5, -12}, {3, -12}, {1, -11}, {0, -8}, {-2, 12}, {-3, 15}, {-5, 16}, {-7, 15}},
             {{-3, -5}, {4, -5}}},
            weight);
  // The ordinal indicators: a small a and o over a bar.
  for (const auto& [byte, base] : {std::pair{166, 'a'}, std::pair{167, 'o'}}) {
    HersheyGlyph ordinal = Scaled(letter(base), 70, 1, -11);
    AddStrokes(ordinal, {{{MinX(ordinal), 3}, {MaxX(ordinal), 3}}}, weight);
    glyphs[byte] = ordinal;
  }
  glyphs[168] = Inverted(letter('?'), 1);
  glyphs[169] = Drawn(-8, 8, {{{-6, 4}, {-6, -1}, {6, -1}}}, weight);
  glyphs[170] = Drawn(-8, 8, {{{-6, -1}, {6, -1}, {6, 4}}}, weight);
  // The fractions: a small 1 above, the slash, a small 2 or 4 below.
  for (const auto& [byte, denominator] : {std::pair{171, '2'}, std::pair{172, '4'}}) {
    HersheyGlyph fraction = Scaled(letter('1'), 50, -1, -11);
    const HersheyGlyph lower = Scaled(letter(denominator), 50, 9, 0);
    for (const Stroke& stroke : lower.strokes) fraction.strokes.push_back(stroke);
    AddStrokes(fraction, {{{15, -12}, {2, 9}}}, weight);
    fraction.right = 20;
    glyphs[byte] = fraction;
  }
  glyphs[173] = Inverted(letter('!'), 1);
  glyphs[174] = Drawn(-8, 8, {{{-1, -5}, {-6, -1}, {-1, 3}}, {{6, -5}, {1, -1}, {6, 3}}}, weight);
  glyphs[175] = Drawn(-8, 8, {{{-6, -5}, {-1, -1}, {-6, 3}}, {{1, -5}, {6, -1}, {1, 3}}}, weight);
  glyphs[236] = Drawn(-11, 11,
                      {{{0, -1},
                        {-2, -3},
                        {-5, -4},
                        {-7, -3},
                        {-8, -1},
                        {-7, 1},
                        {-5, 2},
                        {-2, 1},
                        {0, -1},
                        {2, -3},
                        {5, -4},
                        {7, -3},
                        {8, -1},
                        {7, 1},
                        {5, 2},
                        {2, 1},
                        {0, -1}}},
                      weight);
  glyphs[239] = Drawn(
      -9, 9, {{{-7, 9}, {-7, -3}, {-6, -6}, {-4, -8}, {-1, -9}, {1, -9}, {4, -8}, {6, -6}, {7, -3}, {7, 9}}},
      weight);
  glyphs[241] = Drawn(-9, 9, {{{0, -8}, {0, 2}}, {{-6, -3}, {6, -3}}, {{-6, 6}, {6, 6}}}, weight);
  glyphs[242] = Drawn(-9, 9, {{{-6, -8}, {6, -3}, {-6, 2}}, {{-6, 6}, {6, 6}}}, weight);
  glyphs[243] = Drawn(-9, 9, {{{6, -8}, {-6, -3}, {6, 2}}, {{-6, 6}, {6, 6}}}, weight);
  glyphs[246] = Drawn(-9, 9,
                      {{{-6, -1}, {6, -1}},
                       {{-1, -7}, {1, -7}, {1, -5}, {-1, -5}, {-1, -7}},
                       {{-1, 3}, {1, 3}, {1, 5}, {-1, 5}, {-1, 3}}},
                      weight);
  // The middle dot is a small diamond of one stroke in either weight, so that it stays a dot.
  glyphs[250] = Drawn(-4, 4, {{{0, -3}, {1, -2}, {0, -1}, {-1, -2}, {0, -3}}}, 1);
  glyphs[253] = Scaled(letter('2'), 50, 0, -11);
}

// The 96 glyphs, characters 32 to 127, of a Hershey .jhf file.
bool ReadHersheyFont(const char* path, std::vector<HersheyGlyph>& glyphs) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    HersheyGlyph glyph;
    if (!ParseGlyph(line, glyph)) {
      std::fprintf(stderr, "%s: line %zu is not a Hershey glyph\n", path, glyphs.size() + 1);
      return false;
    }
    glyphs.push_back(glyph);
  }
  if (glyphs.size() != 96) {
    std::fprintf(stderr, "%s: %zu glyphs, 96 wanted (characters 32 to 127)\n", path, glyphs.size());
    return false;
  }
  return true;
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
                 "usage: %s IN.jhf OUT.CHR --cap-px P1,...,P10 [--width-percent N] [--accent-weight N] "
                 "[--greek G.jhf]\n",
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
  const char* greek_path = nullptr;
  for (int i = 5; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--width-percent") == 0)
      width_percent = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--accent-weight") == 0)
      accent_weight = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--greek") == 0)
      greek_path = argv[i + 1];
    else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }

  std::vector<HersheyGlyph> ascii;
  if (!ReadHersheyFont(argv[1], ascii)) return 1;
  std::vector<HersheyGlyph> greek;
  if (greek_path != nullptr && !ReadHersheyFont(greek_path, greek)) return 1;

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
  AddSymbols(glyphs, ascii, greek, accent_weight);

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

// The letters, digits and symbols of code page 437 beyond ASCII, drawn through the graphics
// operations in both stroked fonts at every size the screens use and at several pen positions
// within a pixel: each is a shape of its own, an accented letter is its base letter with a mark
// kept apart from it, and none is a filled block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/framebuffer.h"
#include "platform/display/graphics.h"
#include "platform/display/screenshot.h"
#include "shared_constants.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

using Pixels = std::set<std::pair<int, int>>;  // (x, y) on the screen

constexpr int kLeftPx = 200;
constexpr int kBaselinePx = 240;
// Enough around the reference point for the widest glyph after the longest run of spaces.
constexpr int kLookLeftPx = 10;
constexpr int kLookRightPx = 240;
constexpr int kLookUpPx = 60;
constexpr int kLookDownPx = 30;
// Leading spaces move the glyph by a fraction of a pixel, so that each shape is seen at the
// roundings a text can give it.
constexpr int kPenPositions = 6;

struct ScreenSize {
  FontId font;
  int size;
};
const ScreenSize kScreenSizes[] = {{FontId::Triplex, 1}, {FontId::Triplex, 2}, {FontId::Triplex, 3},
                                   {FontId::Triplex, 4}, {FontId::Small, 4},   {FontId::Small, 5}};

struct Accented {
  unsigned char byte;
  char base;  // 'I' is the i without its dot
  bool mark_below;
};
const Accented kAccented[] = {
    {128, 'C', true},  {129, 'u', false}, {130, 'e', false}, {131, 'a', false}, {132, 'a', false},
    {133, 'a', false}, {134, 'a', false}, {135, 'c', true},  {136, 'e', false}, {137, 'e', false},
    {138, 'e', false}, {139, 'I', false}, {140, 'I', false}, {141, 'I', false}, {142, 'A', false},
    {143, 'A', false}, {144, 'E', false}, {147, 'o', false}, {148, 'o', false}, {149, 'o', false},
    {150, 'u', false}, {151, 'u', false}, {152, 'y', false}, {153, 'O', false}, {154, 'U', false},
    {160, 'a', false}, {161, 'I', false}, {162, 'o', false}, {163, 'u', false}, {164, 'n', false},
    {165, 'N', false},
};

// Every byte the fonts draw beyond ASCII: the letters, currency signs, ordinals, fractions and
// quotes of 128 to 175, the Greek letters and signs of 224 to 239, and the common signs above.
std::vector<int> BeyondAscii() {
  std::vector<int> bytes;
  for (int byte = 128; byte <= 175; ++byte) bytes.push_back(byte);
  for (int byte = 224; byte <= 239; ++byte) bytes.push_back(byte);
  for (const int byte : {241, 242, 243, 246, 248, 250, 253}) bytes.push_back(byte);
  return bytes;
}

std::string Name(int byte) {
  std::ostringstream name;
  name << byte;
  if (byte > 32 && byte < 127) name << " '" << static_cast<char>(byte) << "'";
  return name.str();
}

std::string Picture(const Pixels& pixels) {
  if (pixels.empty()) return "(nothing)\n";
  int left = 1 << 20, right = -(1 << 20), top = 1 << 20, bottom = -(1 << 20);
  for (const auto& [x, y] : pixels) {
    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
    bottom = std::max(bottom, y);
  }
  std::string picture;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) picture += pixels.count({x, y}) ? '#' : '.';
    picture += '\n';
  }
  return picture;
}

class GlyphShapes : public testing::TestWithParam<ScreenSize> {
 protected:
  static void SetUpTestSuite() {
    setenv("PEOPLEX_VIDEO", "headless", 1);
    folder_ = new ScratchFolder();
    for (const char* name : kRunTimeFileNames)
      fs::copy_file(fs::path(PEOPLEX_DIST_DIR) / name, fs::path(folder_->Path()) / name);
    ASSERT_EQ(InitGraph(), 0);
  }
  static void TearDownTestSuite() {
    CloseGraphics();
    delete folder_;
  }

  // The pixels of `byte` drawn after `spaces` spaces, its baseline on kBaselinePx.
  static Pixels Draw(int spaces, int byte) {
    ClearScreen();
    SetDrawColor(15);
    SelectFont(GetParam().font, GetParam().size);
    SetTextAlignment(Horizontal::Left, Vertical::Bottom);
    std::string text(spaces, ' ');
    text.push_back(static_cast<char>(byte));
    DrawText(kLeftPx, kBaselinePx, text);
    Pixels pixels;
    for (int y = kBaselinePx - kLookUpPx; y <= kBaselinePx + kLookDownPx; ++y)
      for (int x = kLeftPx - kLookLeftPx; x <= kLeftPx + kLookRightPx; ++x)
        if (PixelAt(Screen(), x, y) != 0) pixels.insert({x, y});
    return pixels;
  }

  // Every glyph the font draws, ASCII and beyond, at one pen position.
  static std::map<int, Pixels> DrawAll(int spaces) {
    std::map<int, Pixels> glyphs;
    for (int byte = 33; byte < 127; ++byte) glyphs[byte] = Draw(spaces, byte);
    for (const int byte : BeyondAscii()) glyphs[byte] = Draw(spaces, byte);
    return glyphs;
  }

  static ScratchFolder* folder_;
};
ScratchFolder* GlyphShapes::folder_ = nullptr;

// The pixels of `pixels` joined to `seed` through neighbours, diagonals included.
Pixels JoinedTo(const Pixels& pixels, std::pair<int, int> seed) {
  Pixels joined{seed};
  std::vector<std::pair<int, int>> open{seed};
  while (!open.empty()) {
    const auto [x, y] = open.back();
    open.pop_back();
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (pixels.count({x + dx, y + dy}) && joined.insert({x + dx, y + dy}).second)
          open.push_back({x + dx, y + dy});
  }
  return joined;
}

TEST_P(GlyphShapes, EveryGlyphIsAShapeOfItsOwnAndNoFilledBlock) {
  for (int spaces = 0; spaces < kPenPositions; ++spaces) {
    const std::map<int, Pixels> glyphs = DrawAll(spaces);
    for (const int byte : BeyondAscii()) {
      SCOPED_TRACE(testing::Message() << "byte " << byte << " after " << spaces << " spaces");
      const Pixels& pixels = glyphs.at(byte);
      ASSERT_FALSE(pixels.empty());
      for (const auto& [other, other_pixels] : glyphs)
        EXPECT_TRUE(other == byte || other_pixels != pixels) << "drawn as " << Name(other) << ":\n"
                                                             << Picture(pixels);
      int left = 1 << 20, right = -(1 << 20), top = 1 << 20, bottom = -(1 << 20);
      for (const auto& [x, y] : pixels) {
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
        bottom = std::max(bottom, y);
      }
      // A dot may be a small solid square, as the full stop is; nothing larger may be.
      const int width = right - left + 1;
      const int height = bottom - top + 1;
      EXPECT_TRUE(pixels.size() < static_cast<size_t>(width * height) || width < 3 || height < 3)
          << "a filled block:\n"
          << Picture(pixels);
    }
  }
}

// A small letter keeps its base letter's every pixel; a capital is drawn shorter so that its mark
// stays within a table row, and keeps the base letter's width and baseline.
TEST_P(GlyphShapes, AnAccentedLetterIsItsBaseLetterWithAMarkApart) {
  auto lowest = [](auto a, auto b) { return a.second < b.second; };
  for (int spaces = 0; spaces < kPenPositions; ++spaces) {
    for (const Accented& letter : kAccented) {
      SCOPED_TRACE(testing::Message()
                   << "byte " << static_cast<int>(letter.byte) << " after " << spaces << " spaces");
      const Pixels glyph = Draw(spaces, letter.byte);
      ASSERT_FALSE(glyph.empty());
      Pixels base = Draw(spaces, letter.base == 'I' ? 'i' : letter.base);
      // The i's dot is not part of the letter its marks go on.
      if (letter.base == 'I') base = JoinedTo(base, *std::max_element(base.begin(), base.end(), lowest));
      // The letter is what hangs together with the glyph's far end from the mark.
      const Pixels body =
          JoinedTo(glyph, letter.mark_below ? *std::min_element(glyph.begin(), glyph.end(), lowest)
                                            : *std::max_element(glyph.begin(), glyph.end(), lowest));
      Pixels mark;
      for (const auto& pixel : glyph)
        if (!body.count(pixel)) mark.insert(pixel);
      ASSERT_FALSE(mark.empty()) << "no mark apart from the letter:\n" << Picture(glyph);
      const auto [body_top, body_bottom] = std::minmax_element(body.begin(), body.end(), lowest);
      for (const auto& pixel : mark)
        ASSERT_TRUE(letter.mark_below ? pixel.second > body_bottom->second : pixel.second < body_top->second)
            << Picture(glyph);
      if (std::isupper(static_cast<unsigned char>(letter.base)) && letter.base != 'I') {
        auto width = [](const Pixels& pixels) { return pixels.rbegin()->first - pixels.begin()->first; };
        EXPECT_EQ(width(body), width(base)) << Picture(glyph) << "base:\n" << Picture(base);
        EXPECT_EQ(body_bottom->second, std::max_element(base.begin(), base.end(), lowest)->second)
            << Picture(glyph);
      } else {
        EXPECT_EQ(body, base) << "the letter is not its base letter:\n"
                              << Picture(glyph) << "base:\n"
                              << Picture(base);
      }
    }
  }
}

// A listing page of every glyph beyond ASCII, drawn as the list screen draws its rows (left and
// bottom aligned, a red line under each row), once at each size of font 2 and of font 1 the screens
// use. With PEOPLEX_SAMPLE_DIR set the picture is written there (docs/ keeps the committed one).
TEST(GlyphShapesSample, AListingOfEveryGlyphAtEverySize) {
  setenv("PEOPLEX_VIDEO", "headless", 1);
  ScratchFolder folder;
  for (const char* name : kRunTimeFileNames)
    fs::copy_file(fs::path(PEOPLEX_DIST_DIR) / name, fs::path(folder.Path()) / name);
  if (!GraphicsStarted()) {
    ASSERT_EQ(InitGraph(), 0);
  }
  ClearScreen();
  SetDrawColor(12);
  DrawRectangle(0, 479, 639, 0);
  std::string first_half, second_half;
  const std::vector<int> bytes = BeyondAscii();
  for (size_t i = 0; i < bytes.size(); ++i)
    (i < bytes.size() / 2 ? first_half : second_half) += static_cast<char>(bytes[i]);
  int baseline = 20;
  for (const ScreenSize& size :
       {ScreenSize{FontId::Small, 4}, ScreenSize{FontId::Small, 5}, ScreenSize{FontId::Triplex, 1},
        ScreenSize{FontId::Triplex, 2}, ScreenSize{FontId::Triplex, 3}, ScreenSize{FontId::Triplex, 4}}) {
    const int pitch = size.font == FontId::Small ? 15 + 3 * (size.size - 4) : 20 + 10 * size.size;
    for (const std::string& row : {first_half, second_half}) {
      SelectFont(size.font, size.size);
      SetTextAlignment(Horizontal::Left, Vertical::Bottom);
      SetDrawColor(10);
      DrawText(5, baseline, row);
      SetDrawColor(12);
      DrawLine(0, baseline + 5, 639, baseline + 5);
      baseline += pitch;
    }
  }
  const char* sample_dir = std::getenv("PEOPLEX_SAMPLE_DIR");
  const fs::path out = sample_dir != nullptr ? fs::path(sample_dir) : fs::path(folder.Path());
  EXPECT_TRUE(WritePng(Screen(), (out / "every-glyph.png").c_str()));
  CloseGraphics();
}

INSTANTIATE_TEST_SUITE_P(ScreenSizes, GlyphShapes, testing::ValuesIn(kScreenSizes),
                         [](const testing::TestParamInfo<ScreenSize>& info) {
                           return std::string(info.param.font == FontId::Triplex ? "Triplex" : "Small") +
                                  std::to_string(info.param.size);
                         });

}  // namespace

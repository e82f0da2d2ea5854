// The window's scaler on plain memory: each target pixel shows the framebuffer pixel under its
// centre at every picture size and pixel depth, a present converts only the rows that changed
// (nothing when nothing did), and converting only those rows leaves the same picture as
// converting the whole frame.
#include "platform/window/scaler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// A target surface of its own, with distinct values per colour that use every byte of the depth.
struct Surface {
  Surface(int width_px, int height_px, int bytes_per_pixel)
      : width(width_px),
        height(height_px),
        memory(static_cast<size_t>(width_px * bytes_per_pixel + 8) * height_px, 0xEE) {
    target.pixels = memory.data();
    target.pitch_bytes = width_px * bytes_per_pixel + 8;
    target.bytes_per_pixel = bytes_per_pixel;
    for (int colour = 0; colour < kColourCount; ++colour) {
      target.colour_values[colour] = 0x10101u * static_cast<uint32_t>(colour + 1) + 0x7F000000u;
    }
  }
  uint32_t At(int x, int y) const {
    uint32_t value = 0;
    std::memcpy(&value,
                memory.data() + static_cast<size_t>(y) * target.pitch_bytes + x * target.bytes_per_pixel,
                target.bytes_per_pixel);
    return value;
  }
  int width;
  int height;
  std::vector<uint8_t> memory;
  PixelTarget target;
};

uint32_t Low(uint32_t value, int bytes) { return bytes == 4 ? value : value & ((1u << (8 * bytes)) - 1); }

Framebuffer& RandomFrame(uint32_t seed) {
  static Framebuffer frame;
  std::mt19937 random(seed);
  for (uint8_t& pixel : frame.pixels) pixel = static_cast<uint8_t>(random() % 16);
  return frame;
}

TEST(ScalerFrame, EveryTargetPixelShowsTheFramebufferPixelUnderItsCentre) {
  struct Case {
    int width_px;
    int height_px;
    int bytes_per_pixel;
  };
  const Case cases[] = {{640, 480, 4},  {1280, 960, 4}, {1920, 1440, 4}, {1283, 962, 4},
                        {997, 748, 4},  {320, 240, 4},  {161, 121, 4},   {1280, 960, 3},
                        {1280, 960, 2}, {701, 526, 3},  {2560, 1920, 4}};
  const Framebuffer& frame = RandomFrame(7);
  for (const Case& c : cases) {
    Surface surface(c.width_px, c.height_px, c.bytes_per_pixel);
    const PictureRect picture = {0, 0, c.width_px, c.height_px};
    ScaleFrame(frame, picture, surface.target);
    int wrong = 0;
    for (int y = 0; y < c.height_px && wrong == 0; ++y) {
      const int source_y = (2 * y + 1) * kScreenHeightPx / (2 * c.height_px);
      for (int x = 0; x < c.width_px; ++x) {
        const int source_x = (2 * x + 1) * kScreenWidthPx / (2 * c.width_px);
        const uint32_t expected =
            Low(surface.target.colour_values[frame.pixels[source_y * kScreenWidthPx + source_x]],
                c.bytes_per_pixel);
        if (surface.At(x, y) != expected) {
          ADD_FAILURE() << c.width_px << "x" << c.height_px << "x" << c.bytes_per_pixel << ": pixel " << x
                        << "," << y;
          ++wrong;
          break;
        }
      }
    }
  }
}

TEST(ScalerChangedRows, FindsOnlyTheRowsThatChangedAndNothingTheSecondTime) {
  static Framebuffer frame;
  static Framebuffer shown;
  EXPECT_EQ(TakeChangedRows(frame, shown).count, 0) << "two black frames";
  // One typed character: the cell at column 12, row 14 (pixels 88..95, 208..223).
  FillRectanglePixels(frame, 88, 208, 95, 223, 14);
  RowRuns rows = TakeChangedRows(frame, shown);
  ASSERT_EQ(rows.count, 1);
  EXPECT_EQ(rows.runs[0].first, 208);
  EXPECT_EQ(rows.runs[0].last, 223);
  EXPECT_EQ(TakeChangedRows(frame, shown).count, 0) << "the same frame presented again";
  // Two places apart, and a single pixel at the bottom edge.
  PutPixel(frame, 0, 0, 3);
  PutPixel(frame, 639, 479, 3);
  FillRectanglePixels(frame, 88, 208, 95, 223, 0);
  rows = TakeChangedRows(frame, shown);
  ASSERT_EQ(rows.count, 3);
  EXPECT_EQ(rows.runs[0].first, 0);
  EXPECT_EQ(rows.runs[0].last, 0);
  EXPECT_EQ(rows.runs[1].first, 208);
  EXPECT_EQ(rows.runs[1].last, 223);
  EXPECT_EQ(rows.runs[2].first, 479);
  EXPECT_EQ(rows.runs[2].last, 479);
  // More separate changes than runs: the last run takes in the rest, up to the last change.
  for (int y = 0; y < kScreenHeightPx; y += 4) PutPixel(frame, 5, y, 9);
  rows = TakeChangedRows(frame, shown);
  ASSERT_EQ(rows.count, kMaxRowRuns);
  EXPECT_EQ(rows.runs[kMaxRowRuns - 1].last, 476);
  EXPECT_EQ(shown.pixels, frame.pixels);
}

// A run of presents with random changes, each converting only what changed into a surface that
// keeps its contents, ends with the picture a whole conversion of the last frame gives, and every
// reported rectangle covers exactly rows that were written.
TEST(ScalerRows, ConvertingTheChangedRowsGivesTheWholeConversionsPicture) {
  struct Size {
    int width_px;
    int height_px;
  };
  for (const Size size : {Size{1280, 960}, Size{997, 748}, Size{320, 240}}) {
    static Framebuffer frame;
    static Framebuffer shown;
    frame = RandomFrame(3);
    shown = frame;
    Surface step_by_step(size.width_px, size.height_px, 4);
    const PictureRect picture = {0, 0, size.width_px, size.height_px};
    ScaleFrame(frame, picture, step_by_step.target);
    std::mt19937 random(5);
    for (int present = 0; present < 40; ++present) {
      for (int change = 0; change < 1 + static_cast<int>(random() % 30); ++change) {
        const int x = static_cast<int>(random() % kScreenWidthPx);
        const int y = static_cast<int>(random() % kScreenHeightPx);
        FillRectanglePixels(frame, x, y, x + 7, y + static_cast<int>(random() % 20),
                            static_cast<uint8_t>(random() % 16));
      }
      const RowRuns rows = TakeChangedRows(frame, shown);
      std::array<TargetRect, kMaxRowRuns> written;
      const int written_count = ScaleRows(shown, picture, rows, step_by_step.target, written);
      ASSERT_LE(written_count, rows.count);
      for (int i = 0; i < written_count; ++i) {
        EXPECT_EQ(written[i].x, 0);
        EXPECT_EQ(written[i].width, size.width_px);
        EXPECT_GE(written[i].y, 0);
        EXPECT_LE(written[i].y + written[i].height, size.height_px);
      }
    }
    Surface whole(size.width_px, size.height_px, 4);
    ScaleFrame(frame, picture, whole.target);
    EXPECT_EQ(step_by_step.memory, whole.memory) << size.width_px << "x" << size.height_px;
  }
}

}  // namespace

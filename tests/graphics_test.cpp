// The graphics operations through the headless backend: pixels of lines, outlines, clipping and
// text alignment, the proportions the screens rely on, the fallback font, the trace and screenshots.
// Each test runs in a fresh folder holding copies of the built driver and font files.
#include "platform/display/graphics.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/display/framebuffer.h"
#include "platform/display/palette.h"
#include "platform/display/screenshot.h"
#include "shared_constants.h"
#include "tests/support/files.h"
#include "tests/support/rgb_image.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/screen_lines.h"

namespace {

namespace fs = std::filesystem;

// The trace file is opened at the first traced operation, so it is named before any test runs; it
// goes when the test program ends.
struct TraceFile {
  std::string path;
  ~TraceFile() { std::remove(path.c_str()); }
};

// The descriptor from mkstemp is closed at once because only the name is needed; the empty file
// stays behind for the trace to go to. The environment is set while this constant is initialised,
// before main starts any test. Returning an unnamed TraceFile builds it straight in the constant,
// so its destructor, which deletes the file, doesn't run here.
const TraceFile kTraceFile = [] {
  char path[] = "/tmp/peoplex-graphics-trace-XXXXXX";
  const int fd = mkstemp(path);
  if (fd >= 0) close(fd);
  setenv("PEOPLEX_TRACE", path, 1);
  setenv("PEOPLEX_VIDEO", "headless", 1);
  return TraceFile{path};
}();
// Bound to a member of the constant above, so it must stay below it: within one source file such
// objects are initialised from top to bottom.
const std::string& kTracePath = kTraceFile.path;

// Holds inclusive pixel bounds. The starting values are the wrong way round so that the first
// pixel found replaces all four. With no pixels the bounds mean nothing, and Width and Height give
// 0 instead of subtracting the extremes, which would overflow. A box from left 10 to right 30 is
// 21 wide.
struct Ink {
  int left = INT_MAX;
  int top = INT_MAX;
  int right = INT_MIN;
  int bottom = INT_MIN;
  int pixels = 0;
  int Width() const { return pixels ? right - left + 1 : 0; }
  int Height() const { return pixels ? bottom - top + 1 : 0; }
};

// The box around every pixel that is not colour 0.
Ink InkOnScreen() {
  // Scans the whole screen, so whatever was there before counts as ink too; callers clear first.
  // Something drawn in colour 0 can't be found this way.
  Ink ink;
  for (int y = 0; y < kScreenHeightPx; ++y) {
    for (int x = 0; x < kScreenWidthPx; ++x) {
      if (PixelAt(Screen(), x, y) == 0) continue;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
      ++ink.pixels;
    }
  }
  return ink;
}

// Adds the result of each comparison, 1 or 0, so it gives the exact number of pixels holding this
// palette index anywhere on the screen.
int CountColour(uint8_t colour) {
  int count = 0;
  for (const uint8_t pixel : Screen().pixels) count += pixel == colour;
  return count;
}

// The point (x, y) is the reference point of the text, not its corner: which part of the text
// lands on it depends on the two alignments.
struct TextCase {
  FontId font;
  int size;
  Horizontal horizontal;
  Vertical vertical;
  int x;
  int y;
  std::string text;
};

// The ink of one text drawn alone on a cleared screen.
Ink InkOfText(const TextCase& text) {
  // Colour 15 is used because InkOnScreen needs a colour other than 0. The text stays on the
  // screen afterwards, and some tests call this for that picture and ignore the box. Colour, font
  // and alignment stay set as well, so a test that draws more has to choose its own.
  ClearScreen();
  SetDrawColor(15);
  SelectFont(text.font, text.size);
  SetTextAlignment(text.horizontal, text.vertical);
  DrawText(text.x, text.y, text.text);
  return InkOnScreen();
}

// A fresh folder with the files the program loads, as the current directory; `leave_out` and
// `replace` change which of them are there.
class DistFolder {
 public:
  // The old directory is noted before the change so that the destructor can return to it. The
  // copies are made before the change too, so a relative source path would still be resolved from
  // the old directory.
  DistFolder() {
    folder_ = MakeScratchFolder("graphics");
    previous_ = fs::current_path();
    for (const char* name : kRunTimeFileNames) {
      fs::copy_file(fs::path(PEOPLEX_DIST_DIR) / name, folder_ / name);
    }
    fs::current_path(folder_);
  }
  // The order matters: leaving the folder first keeps the process from standing in a deleted
  // directory, where the next DistFolder would fail when it asks for the current path.
  ~DistFolder() {
    fs::current_path(previous_);
    fs::remove_all(folder_);
  }
  // Removing or replacing a file is meant to be done before InitGraph; tests that try several
  // versions start the graphics again after each change.
  void Remove(const char* name) { fs::remove(folder_ / name); }
  void Replace(const char* name, const std::string& bytes) { WriteFileBytes(folder_ / name, bytes); }
  std::string Read(const char* name) { return ReadFileBytes(folder_ / name); }
  fs::path Path() const { return folder_; }

 private:
  fs::path folder_;
  fs::path previous_;
};

// The folder is a member, so it exists before SetUp starts the graphics and is deleted after
// TearDown has closed them. A failed assertion in SetUp makes GoogleTest skip the test body, so
// the bodies can take running graphics for granted.
class Graphics : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitGraph(), 0);
    ASSERT_TRUE(GraphicsStarted());
  }
  void TearDown() override { CloseGraphics(); }
  DistFolder folder_;
};

// ---- Lines and outlines ----

TEST_F(Graphics, LinesIncludeBothEndPointsInEitherDirection) {
  struct LineCase {
    int x1, y1, x2, y2;
    int pixels;
  };
  // A line has as many pixels as its longer axis has steps, plus one for the starting point. From
  // (10, 10) to (40, 20) the steps are 30 across and 10 down, which gives 31 pixels; from (5, 100)
  // to (8, 200) they are 3 and 100, which gives 101.
  const LineCase cases[] = {
      {10, 10, 10, 10, 1},  {10, 20, 30, 20, 21},  {30, 20, 10, 20, 21}, {50, 5, 50, 45, 41},
      {50, 45, 50, 5, 41},  {0, 0, 99, 99, 100},   {99, 0, 0, 99, 100},  {10, 10, 40, 20, 31},
      {40, 20, 10, 10, 31}, {5, 100, 8, 200, 101},
  };
  for (const LineCase& line : cases) {
    ClearScreen();
    SetDrawColor(14);
    DrawLine(line.x1, line.y1, line.x2, line.y2);
    const Ink ink = InkOnScreen();
    SCOPED_TRACE(testing::Message() << line.x1 << "," << line.y1 << " - " << line.x2 << "," << line.y2);
    EXPECT_EQ(PixelAt(Screen(), line.x1, line.y1), 14);
    EXPECT_EQ(PixelAt(Screen(), line.x2, line.y2), 14);
    EXPECT_EQ(ink.pixels, line.pixels);
    // The box counts pixels of any colour but 0 and this counts colour 14 alone, so the two
    // agreeing with the same number shows that the line left no other colour behind.
    EXPECT_EQ(CountColour(14), line.pixels);
    EXPECT_EQ(ink.left, std::min(line.x1, line.x2));
    EXPECT_EQ(ink.right, std::max(line.x1, line.x2));
    EXPECT_EQ(ink.top, std::min(line.y1, line.y2));
    EXPECT_EQ(ink.bottom, std::max(line.y1, line.y2));
  }
}

// A clear skips its writing only while the screen is black already: after any kind of drawing, or
// after a clear to another colour, it clears.
TEST_F(Graphics, AClearAfterAnyDrawingLeavesTheScreenBlack) {
  // The last three entries write to the framebuffer directly instead of going through the drawing
  // operations, so the clear has to notice those changes as well. The text at size 30 begins near
  // the bottom right corner, so that it runs over the edge.
  const std::vector<std::function<void()>> drawings = {
      [] { DrawLine(10, 10, 300, 200); },
      [] { DrawLine(0, 100, 639, 100); },
      [] { DrawRectangle(-5, -5, 700, 300); },
      [] {
        SelectFont(FontId::Triplex, 4);
        DrawText(20, 20, "Peoplex");
      },
      [] {
        SelectFont(FontId::Small, 30);
        DrawText(600, 470, "off the edge");
      },
      [] { PutPixel(Screen(), 5, 5, 3); },
      [] { FillRectanglePixels(Screen(), 1, 1, 3, 3, 2); },
      [] { FillFramebuffer(Screen(), 6); },
  };
  for (size_t i = 0; i < drawings.size(); ++i) {
    // The second clear finds the screen already black, which is the state in which a clear may
    // skip its work. The drawing that follows must end that state, or the clear after it would
    // leave pixels behind.
    ClearScreen();
    ClearScreen();
    SetDrawColor(14);
    drawings[i]();
    // Shows that the drawing did change the screen; without this, a drawing that did nothing would
    // let the next check pass for no reason.
    EXPECT_LT(CountColour(0), kScreenWidthPx * kScreenHeightPx) << i;
    ClearScreen();
    EXPECT_EQ(CountColour(0), kScreenWidthPx * kScreenHeightPx) << i;
  }
}

// The unchecked line of the stroked text sets exactly the points of Bresenham's walk: every line of
// up to 60 pixels each way from one point, and lines from a corner to every 29th point of the screen.
TEST_F(Graphics, TheUncheckedLineSetsTheWalksPoints) {
  // Static storage keeps two whole screens of pixels off the stack and lets the lambdas below use
  // them without capturing anything.
  static Framebuffer walked;
  static Framebuffer drawn;
  // Draws the same line both ways on blank buffers and compares all the pixels, so a stray point
  // counts as much as a missing one. WalkLine hands over its points one by one and is the
  // reference here.
  const auto compare = [](int x1, int y1, int x2, int y2) {
    walked.pixels.fill(0);
    drawn.pixels.fill(0);
    WalkLine(x1, y1, x2, y2, [](int x, int y) { walked.pixels[y * kScreenWidthPx + x] = 9; });
    DrawLinePixelsOnScreen(drawn, x1, y1, x2, y2, 9);
    return walked.pixels == drawn.pixels;
  };
  int differing = 0;
  // These are 121 by 121 end points, including the single point where both offsets are 0.
  // Coordinates stay within 260 to 380 across and 180 to 300 down, which matters because the line
  // under test does no clipping and must be given points on the screen.
  for (int dx = -60; dx <= 60; ++dx) {
    for (int dy = -60; dy <= 60; ++dy) {
      if (!compare(320, 240, 320 + dx, 240 + dy)) ++differing;
    }
  }
  // Counts through the screen as one long row and turns the position back into a point: position
  // 667 is x 27, y 1. As 29 and the width 640 share no factor, the columns reached shift from row
  // to row instead of repeating.
  for (int at = 0; at < kScreenWidthPx * kScreenHeightPx; at += 29) {
    if (!compare(kScreenWidthPx - 1, 0, at % kScreenWidthPx, at / kScreenWidthPx)) ++differing;
  }
  EXPECT_EQ(differing, 0);
}

TEST_F(Graphics, RectangleIsTheSameOutlineForEveryCornerOrder) {
  const int corners[][4] = {{100, 50, 160, 90}, {160, 90, 100, 50}, {100, 90, 160, 50}, {160, 50, 100, 90}};
  ClearScreen();
  SetDrawColor(12);
  DrawRectangle(100, 50, 160, 90);
  // A copy is needed, because the loop below clears and redraws the live screen before comparing
  // it with this picture.
  const Framebuffer first = Screen();
  // Columns 100 to 160 are 61 pixels and rows 50 to 90 are 41. The four corners belong to two
  // sides each, so 4 is taken off: 122 + 82 - 4 = 200.
  EXPECT_EQ(CountColour(12), 2 * 61 + 2 * 41 - 4);
  for (int x = 100; x <= 160; ++x)
    EXPECT_TRUE(PixelAt(first, x, 50) == 12 && PixelAt(first, x, 90) == 12) << x;
  for (int y = 50; y <= 90; ++y)
    EXPECT_TRUE(PixelAt(first, 100, y) == 12 && PixelAt(first, 160, y) == 12) << y;
  EXPECT_EQ(PixelAt(first, 130, 70), 0) << "an outline, not filled";
  // The colour isn't set again in this loop: it relies on ClearScreen leaving the drawing colour
  // at 12.
  for (const auto& c : corners) {
    ClearScreen();
    DrawRectangle(c[0], c[1], c[2], c[3]);
    EXPECT_TRUE(Screen().pixels == first.pixels) << c[0] << "," << c[1] << " " << c[2] << "," << c[3];
  }
}

TEST_F(Graphics, TheFrameOutlineRunsAlongTheScreenEdges) {
  ClearScreen();
  SetDrawColor(12);
  DrawRectangle(0, 479, 639, 0);
  EXPECT_EQ(CountColour(12), 2 * 640 + 2 * 480 - 4);
  EXPECT_EQ(PixelAt(Screen(), 0, 0), 12);
  EXPECT_EQ(PixelAt(Screen(), 639, 479), 12);
}

TEST_F(Graphics, DrawingOffTheScreenIsCutOffWithoutError) {
  struct ClipCase {
    const char* what;
    int x1, y1, x2, y2;
    bool rectangle;
    int pixels;  // expected pixels on screen
  };
  // The expected counts are what remains inside 640 by 480. The diagonal is limited by the height,
  // hence 480. The span from INT_MIN to INT_MAX doesn't fit in an int, so clipping must cope with
  // that. A rectangle wholly round the screen shows none of its sides. The one over the left edge
  // keeps columns 0 to 100 of its top and bottom, 101 each, and rows 11 to 19 of its right side, 9
  // more.
  const ClipCase cases[] = {
      {"horizontal line across", -10, 5, 700, 5, false, 640},
      {"vertical line across", 7, -100, 7, 900, false, 480},
      {"line wholly left", -50, 10, -1, 400, false, 0},
      {"line wholly below", 0, 480, 639, 600, false, 0},
      {"huge diagonal", -1000000, -1000000, 1000000, 1000000, false, 480},
      {"extreme coordinates", INT_MIN, 240, INT_MAX, 240, false, 640},
      {"rectangle round the screen", -5, -5, 644, 484, true, 0},
      {"rectangle over the left edge", -5, 10, 100, 20, true, 101 + 101 + 9},
      {"table row line below the screen", 0, 4565, 639, 4565, false, 0},
  };
  for (const ClipCase& clip : cases) {
    SCOPED_TRACE(clip.what);
    ClearScreen();
    SetDrawColor(10);
    if (clip.rectangle) {
      DrawRectangle(clip.x1, clip.y1, clip.x2, clip.y2);
    } else {
      DrawLine(clip.x1, clip.y1, clip.x2, clip.y2);
    }
    EXPECT_EQ(CountColour(10), clip.pixels);
  }
  // The huge diagonal keeps exactly the pixels x == y.
  ClearScreen();
  // Still drawn in colour 10, left over from the last pass of the loop above.
  DrawLine(-1000000, -1000000, 1000000, 1000000);
  for (int y = 0; y < kScreenHeightPx; ++y) EXPECT_EQ(PixelAt(Screen(), y, y), 10) << y;
}

TEST_F(Graphics, ColoursAreTakenModuloSixteen) {
  // The result is the low four bits: 18 becomes 2 and 255 becomes 15. For -1 the answer is 15,
  // which the C++ remainder operator wouldn't give, as -1 % 16 is -1.
  const int colours[][2] = {{0, 0}, {9, 9}, {15, 15}, {16, 0}, {18, 2}, {255, 15}, {-1, 15}};
  for (const auto& colour : colours) {
    ClearScreen();
    // A patch of colour 7 lies under the point so that drawing in colour 0 can be seen to happen;
    // on a cleared screen the pixel would be 0 whether or not it was drawn.
    FillRectanglePixels(Screen(), 0, 0, 9, 9, 7);
    SetDrawColor(colour[0]);
    DrawLine(1, 1, 1, 1);
    EXPECT_EQ(PixelAt(Screen(), 1, 1), colour[1]) << colour[0];
  }
}

// ---- Text ----

TEST_F(Graphics, TextAlignmentPlacesTheInkAroundTheReferencePoint) {
  // "H" has no descender and flat serifs at the cap top and on the baseline, so its ink box is
  // exactly cap top to baseline.
  for (const FontId font : {FontId::Triplex, FontId::Small}) {
    const Ink left = InkOfText({font, 4, Horizontal::Left, Vertical::Bottom, 320, 240, "HH"});
    const Ink right = InkOfText({font, 4, Horizontal::Right, Vertical::Bottom, 320, 240, "HH"});
    const Ink centre = InkOfText({font, 4, Horizontal::Centre, Vertical::Bottom, 320, 240, "HH"});
    SCOPED_TRACE(static_cast<int>(font));
    EXPECT_GE(left.left, 320);
    EXPECT_LE(left.left, 323) << "only the side bearing lies between the point and the ink";
    EXPECT_LE(right.right, 320);
    EXPECT_GE(right.right, 316);
    // Right alignment starts the text a full advance further left than left alignment does, so the
    // distance between the two left edges is the advance of the whole text. It includes the blank
    // space beside the letters and is therefore larger than the ink. Centring must move the text
    // by half of it, give or take one pixel of rounding.
    const int advance_px = left.left - right.left;
    EXPECT_GT(advance_px, left.Width());
    EXPECT_NEAR(left.left - centre.left, advance_px / 2, 1);
    EXPECT_EQ(left.Width(), right.Width());
    EXPECT_EQ(left.Width(), centre.Width());

    EXPECT_EQ(left.bottom, 240) << "bottom is the baseline";
    // The ink includes both the cap top row and the baseline row, so the distance between them is
    // one less than the height.
    const int cap_px = left.Height() - 1;
    const Ink top = InkOfText({font, 4, Horizontal::Left, Vertical::Top, 320, 240, "HH"});
    EXPECT_EQ(top.top, 240) << "top is the cap top";
    EXPECT_EQ(top.Height(), left.Height());
    const Ink middle = InkOfText({font, 4, Horizontal::Left, Vertical::Centre, 320, 240, "HH"});
    EXPECT_NEAR((middle.top + middle.bottom) / 2.0, 240, 1.0)
        << "centre is the middle of cap top and baseline";
    // Fixes which way an odd cap height is rounded: the smaller half goes above the point. A cap
    // height of 21 would put the top 10 rows above 240 and the baseline 11 rows below it.
    EXPECT_EQ(middle.bottom - 240, cap_px - cap_px / 2);
  }
}

TEST_F(Graphics, DescendersHangBelowTheBaselineAndAccentsRiseAboveTheLetter) {
  const Ink plain = InkOfText({FontId::Small, 5, Horizontal::Left, Vertical::Bottom, 100, 200, "e"});
  const Ink low = InkOfText({FontId::Small, 5, Horizontal::Left, Vertical::Bottom, 100, 200, "p"});
  const Ink acute = InkOfText({FontId::Small, 5, Horizontal::Left, Vertical::Bottom, 100, 200, "\x82"});
  const Ink cedilla = InkOfText({FontId::Small, 5, Horizontal::Left, Vertical::Bottom, 100, 200, "\x87"});
  EXPECT_EQ(plain.bottom, 200);
  EXPECT_GT(low.bottom, 200);
  // The extra 1 asks for the mark to reach at least two rows higher than the plain letter, so a
  // rounding difference of one row isn't enough.
  EXPECT_LT(acute.top, plain.top - 1) << "e-acute carries a mark above the e";
  EXPECT_EQ(acute.bottom, 200);
  EXPECT_GT(cedilla.bottom, 200) << "c-cedilla's hook hangs below the baseline";
}

TEST_F(Graphics, TextDrawsOnlyItsStrokes) {
  ClearScreen();
  // The screen is filled with colour 1 so that a cleared pixel would show up as 0. At the end the
  // pixels of colours 1 and 14 must add up to the whole screen, which leaves no room for a third
  // colour.
  FillRectanglePixels(Screen(), 0, 0, 639, 479, 1);
  SetDrawColor(14);
  for (const FontId font : {FontId::Triplex, FontId::Small}) {
    SelectFont(font, 4);
    SetTextAlignment(Horizontal::Centre, Vertical::Centre);
    DrawText(320, font == FontId::Triplex ? 100 : 300, "Peoplex v2.0 \x81\x94\xa4");
  }
  const int strokes = CountColour(14);
  EXPECT_GT(strokes, 300);
  EXPECT_EQ(CountColour(1) + strokes, kScreenWidthPx * kScreenHeightPx)
      << "nothing behind the text was cleared";
}

TEST_F(Graphics, BytesWithoutAGlyphAdvanceLikeASpace) {
  for (const FontId font : {FontId::Triplex, FontId::Small}) {
    // Called for the picture it leaves, not for the box. Comparing whole screens later proves both
    // that the gap is blank and that the second H stands at exactly the same place as after a
    // space.
    InkOfText({font, 4, Horizontal::Left, Vertical::Bottom, 100, 200, "H H"});
    const Framebuffer with_space = Screen();
    for (const char* gap : {"H\x01H", "H\x7fH", "H\xb0H", "H\xdbH", "H\xffH"}) {
      InkOfText({font, 4, Horizontal::Left, Vertical::Bottom, 100, 200, gap});
      EXPECT_TRUE(Screen().pixels == with_space.pixels) << static_cast<int>(font) << " " << gap;
    }
  }
}

// ---- Proportions the screens rely on ----

TEST_F(Graphics, TheTitleFitsTheTitleBand) {
  const Ink title =
      InkOfText({FontId::Triplex, 4, Horizontal::Centre, Vertical::Centre, 320, 15, "Peoplex v2.0"});
  EXPECT_GE(title.top, 1);
  EXPECT_LE(title.bottom, 59);
  EXPECT_GE(title.Height(), 18);
  EXPECT_NEAR((title.left + title.right) / 2.0, 320, 3);
}

TEST_F(Graphics, MainMenuLinesDoNotTouchEachOther) {
  std::vector<Ink> inks;
  for (const MenuChoice& choice : kMainMenuChoices) {
    inks.push_back(
        InkOfText({FontId::Triplex, 3, Horizontal::Left, Vertical::Bottom, 200, choice.y, choice.text}));
    EXPECT_GE(inks.back().left, 200);
    EXPECT_LT(inks.back().right, 639);
    EXPECT_GE(inks.back().top, 61) << "below the title band's line";
  }
  for (size_t i = 0; i + 1 < inks.size(); ++i) {
    // The added 1 demands at least one empty row between neighbouring lines, not just that they
    // don't overlap.
    EXPECT_LT(inks[i].bottom + 1, inks[i + 1].top)
        << kMainMenuChoices[i].text << " / " << kMainMenuChoices[i + 1].text;
  }
}

TEST_F(Graphics, SmallFontFitsTableRowsAndColumns) {
  const Ink name = InkOfText(
      {FontId::Small, 4, Horizontal::Left, Vertical::Bottom, 5, 90, "Potocnik-Zupancic Ana Marija"});
  // A text that begins at x 5 and is 178 pixels wide ends at about x 182, short of the second
  // column, which the sample table in this file starts at x 185.
  EXPECT_LE(name.Width(), 178);
  EXPECT_LE(name.Height(), 12);
  // Row 2 stands at y 90 between the lines under rows 1 and 2 (y 80 and 95).
  EXPECT_GT(name.top, 80);
  EXPECT_LT(name.bottom, 95);
  // Letters of every height, accented capitals and accented small letters keep within the row too.
  for (const char* text : {"WjqypgMlkfhbdt", "\x8e\x99\x9a\x90\xa5\x8f\x80", "\x81\x82\x84\x8b\x98\xa4"}) {
    const Ink row = InkOfText({FontId::Small, 4, Horizontal::Left, Vertical::Bottom, 5, 90, text});
    EXPECT_GT(row.top, 80) << text;
    EXPECT_LT(row.bottom, 95) << text;
  }
}

TEST_F(Graphics, SizesGrowMonotonically) {
  for (const FontId font : {FontId::Triplex, FontId::Small}) {
    // The pixel count stays 0, so the height and width of this starting value are 0 and size 1 has
    // to draw something to pass. After that, each size must be strictly larger than the one before
    // in both directions.
    Ink previous;
    previous.left = previous.top = 0;
    previous.right = previous.bottom = -1;
    for (int size = 1; size <= 10; ++size) {
      const Ink ink = InkOfText({font, size, Horizontal::Left, Vertical::Top, 0, 0, "Peoplex"});
      EXPECT_GT(ink.Height(), previous.Height()) << static_cast<int>(font) << " size " << size;
      EXPECT_GT(ink.Width(), previous.Width()) << static_cast<int>(font) << " size " << size;
      previous = ink;
    }
  }
}

TEST_F(Graphics, TheLongestTextsFitTheScreen) {
  const TextCase cases[] = {
      {FontId::Triplex, 2, Horizontal::Centre, Vertical::Centre, 320, 200,
       "Person with such an address already exists !"},
      {FontId::Triplex, 2, Horizontal::Centre, Vertical::Centre, 320, 460,
       "Press ENTER to return to main menu !"},
      {FontId::Triplex, 3, Horizontal::Centre, Vertical::Centre, 320, 200, "Printer is not ready !!!"},
      {FontId::Triplex, 3, Horizontal::Centre, Vertical::Centre, 320, 100, "Enter surname & name !"},
  };
  for (const TextCase& text : cases) {
    // Columns 2 to 637 leave at least one blank column between the text and the frame lines, which
    // the program's screens draw at x 0 and 639.
    const Ink ink = InkOfText(text);
    EXPECT_GE(ink.left, 2) << text.text;
    EXPECT_LE(ink.right, 637) << text.text;
    EXPECT_LT(ink.bottom, 479) << text.text;
  }
  // The bottom line stays clear of the frame's bottom edge.
  EXPECT_LT(InkOfText(cases[1]).bottom, 479);
}

TEST_F(Graphics, FieldLabelsAreReadableAndFitBesideTheirCells) {
  // The entry form: labels centred one pixel below the top of the cell rows 14..17; fields at x 264.
  const TextCase labels[] = {
      {FontId::Triplex, 1, Horizontal::Centre, Vertical::Centre, 120, 209, "Surname & name : "},
      {FontId::Triplex, 1, Horizontal::Centre, Vertical::Centre, 168, 225, "  City :"},
      {FontId::Triplex, 1, Horizontal::Centre, Vertical::Centre, 154, 241, "  Address :"},
      {FontId::Triplex, 1, Horizontal::Centre, Vertical::Centre, 131, 257, "  Tel. number :"},
  };
  std::vector<Ink> inks;
  for (const TextCase& label : labels) {
    inks.push_back(InkOfText(label));
    EXPECT_LE(inks.back().Height(), 16) << label.text;
    EXPECT_GE(inks.back().Height(), 8) << label.text << " is too small to read";
    EXPECT_GE(inks.back().left, 0) << label.text;
    EXPECT_LT(inks.back().right, 264) << label.text << " runs into its field";
  }
  for (size_t i = 0; i + 1 < inks.size(); ++i) EXPECT_LT(inks[i].bottom, inks[i + 1].top);
  // The frame's subtitle at size 1 stays inside the title band.
  const Ink subtitle =
      InkOfText({FontId::Triplex, 1, Horizontal::Centre, Vertical::Centre, 320, 43, "Your contacts"});
  EXPECT_LT(subtitle.bottom, 60);
}

// ---- Font files that cannot be used ----

class GraphicsFallback : public testing::Test {
 protected:
  void TearDown() override { CloseGraphics(); }
  DistFolder folder_;
};

TEST_F(GraphicsFallback, AnUnusableFontFileGivesTheBitmapFontAtSizeOne) {
  const std::string good = folder_.Read("TRIP.CHR");
  // Covers an empty file, a wrong start, a file cut in half, one byte too many, and the right
  // length with nothing but zero bytes. InitGraph must still return 0 for all of these: an
  // unusable font changes the letters but doesn't stop the graphics.
  const std::string cases[] = {"", "garbage", good.substr(0, good.size() / 2), good + "x",
                               std::string(good.size(), '\0')};
  for (const std::string& bytes : cases) {
    folder_.Replace("TRIP.CHR", bytes);
    ASSERT_EQ(InitGraph(), 0);
    const Ink ink = InkOfText({FontId::Triplex, 4, Horizontal::Left, Vertical::Top, 100, 100, "HHH"});
    EXPECT_EQ(ink.top, 100) << bytes.size();
    EXPECT_LE(ink.Height(), 8) << bytes.size();
    EXPECT_GE(ink.left, 100);
    // Three cells of 8 pixels from x 100 end at x 123, so the requested size 4 has had no effect.
    EXPECT_LE(ink.right, 100 + 3 * 8 - 1);
    // The other font is not affected.
    const Ink small = InkOfText({FontId::Small, 5, Horizontal::Left, Vertical::Top, 100, 100, "HHH"});
    EXPECT_GT(small.Width(), 3 * 8);
    // Closed at the end of each pass so that the next InitGraph starts afresh with the next
    // version of the file.
    CloseGraphics();
  }
  folder_.Remove("LITT.CHR");
  ASSERT_EQ(InitGraph(), 0);
  EXPECT_LE(InkOfText({FontId::Small, 5, Horizontal::Left, Vertical::Top, 0, 0, "H"}).Height(), 8);
}

TEST_F(GraphicsFallback, BitmapFontFollowsTheAlignment) {
  folder_.Remove("TRIP.CHR");
  ASSERT_EQ(InitGraph(), 0);
  struct AlignCase {
    Horizontal horizontal;
    Vertical vertical;
    int cell_left;  // where the first 8 x 8 cell of "HH" begins
    int cell_top;
  };
  // The text is two cells, 16 pixels, wide: centring moves it 8 to the left of 200 and right
  // alignment moves it 16. Bottom alignment gives 93 because the cell's last row, 93 + 7, lies on
  // the reference row 100; vertical centring moves the cell up by 4.
  const AlignCase cases[] = {
      {Horizontal::Left, Vertical::Top, 200, 100},   {Horizontal::Centre, Vertical::Top, 192, 100},
      {Horizontal::Right, Vertical::Top, 184, 100},  {Horizontal::Left, Vertical::Bottom, 200, 93},
      {Horizontal::Left, Vertical::Centre, 200, 96}, {Horizontal::Right, Vertical::Centre, 184, 96},
  };
  ClearScreen();
  SetDrawColor(15);
  SelectFont(FontId::Triplex, 1);
  SetTextAlignment(Horizontal::Left, Vertical::Top);
  DrawText(0, 0, "HH");
  // Keeps a copy of the text drawn at the top left corner. The loop compares the cells at the
  // expected place with it pixel by pixel, so it doesn't depend on the shape of the letters.
  const Framebuffer reference = Screen();
  for (const AlignCase& align : cases) {
    ClearScreen();
    SetTextAlignment(align.horizontal, align.vertical);
    DrawText(200, 100, "HH");
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 16; ++x) {
        ASSERT_EQ(PixelAt(Screen(), align.cell_left + x, align.cell_top + y), PixelAt(reference, x, y))
            << static_cast<int>(align.horizontal) << "/" << static_cast<int>(align.vertical) << " at " << x
            << "," << y;
      }
    }
  }
}

TEST_F(GraphicsFallback, ADriverFileThatIsMissingOrInvalidLeavesGraphicsOff) {
  const std::string good = folder_.Read("EGAVGA.BGI");
  std::string wrong_version = good;
  // Changes a single byte and keeps the length, so this case is refused for its content and not
  // for its size.
  wrong_version[8] = 2;
  const std::string cases[] = {"", good.substr(0, 20), good + '\0', "not a driver at all", wrong_version};
  for (const std::string& bytes : cases) {
    folder_.Replace("EGAVGA.BGI", bytes);
    EXPECT_NE(InitGraph(), 0) << bytes.size();
    EXPECT_FALSE(GraphicsStarted());
  }
  folder_.Remove("EGAVGA.BGI");
  EXPECT_NE(InitGraph(), 0);
  EXPECT_FALSE(GraphicsStarted());
  // With the good file back, InitGraph must work again, which shows that the failed attempts
  // before it left nothing behind that blocks a later start.
  folder_.Replace("EGAVGA.BGI", good);
  EXPECT_EQ(InitGraph(), 0);
}

// ---- Drawing before InitGraph ----

TEST(GraphicsNotStarted, EveryDrawingRequestEndsTheProgramWithItsMessage) {
  struct Request {
    const char* name;
    void (*call)();
  };
  const Request requests[] = {
      {"ClearScreen", [] { ClearScreen(); }},
      {"SetDrawColor", [] { SetDrawColor(3); }},
      {"DrawRectangle", [] { DrawRectangle(1, 2, 3, 4); }},
      {"DrawLine", [] { DrawLine(1, 2, 3, 4); }},
      {"SelectFont", [] { SelectFont(FontId::Small, 4); }},
      {"SetTextAlignment", [] { SetTextAlignment(Horizontal::Centre, Vertical::Top); }},
      {"DrawText", [] { DrawText(1, 2, "x"); }},
  };
  // Relies on earlier tests in the same process having closed the graphics; the child processes
  // below inherit this state.
  ASSERT_FALSE(GraphicsStarted());
  for (const Request& request : requests) {
    char path[] = "/tmp/peoplex-graphics-out-XXXXXX";
    const int out = mkstemp(path);
    ASSERT_GE(out, 0);
    // The request runs in a child process, so redirecting its standard output and ending it don't
    // touch the test program. The empty pattern applies to standard error and matches anything;
    // the message goes to standard output, which is why it is caught in a file and compared after
    // the child has ended.
    EXPECT_EXIT(
        {
          dup2(out, 1);
          request.call();
        },
        testing::ExitedWithCode(1), "")
        << request.name;
    EXPECT_EQ(ReadFileBytes(path), "BGI Error: Graphics not initialized (use InitGraph)\r\n") << request.name;
    close(out);
    unlink(path);
  }
}

// ---- Trace and screenshot ----

std::vector<std::string> TraceLinesFrom(size_t offset) {
  // The file's bytes are a temporary that lives until the end of this statement, long enough for
  // SplitLines to return strings of its own. An offset beyond the end of the file would make
  // substr throw, so it should come from an earlier TraceSize.
  return SplitLines(std::string_view(ReadFileBytes(kTracePath)).substr(offset));
}

size_t TraceSize() {
  // The word struct is required here, since stat is also the name of a function. A trace file that
  // can't be looked up counts as length 0.
  struct stat info {};
  return stat(kTracePath.c_str(), &info) == 0 ? static_cast<size_t>(info.st_size) : 0;
}

TEST(GraphicsTrace, ADrawingSequenceGivesOneLinePerOperation) {
  DistFolder folder;
  folder.Remove("LITT.CHR");
  // The trace file gathers the lines of all tests in this process, so the length is noted first
  // and only what is added after it is compared.
  const size_t start = TraceSize();
  ASSERT_EQ(InitGraph(), 0);
  ClearScreen();
  SetDrawColor(12);
  DrawRectangle(0, 479, 639, 0);
  DrawLine(0, 60, 639, 60);
  DrawText(5, 6, "default");
  SelectFont(FontId::Triplex, 4);
  SetTextAlignment(Horizontal::Centre, Vertical::Centre);
  DrawText(320, 15, "Peoplex v2.0");
  SetDrawColor(30);
  SelectFont(FontId::Small, 5);
  SetTextAlignment(Horizontal::Right, Vertical::Bottom);
  DrawText(320, 100, "Ma\x9a\"\\");
  CloseGraphics();
  // Setting colour, font or alignment writes no line of its own; the values appear in the next
  // drawing line. A text line holds x, y, colour, font, size, horizontal and vertical alignment.
  // Colour 30 is traced as 14, already reduced modulo 16. The small font's file was removed, yet
  // font 2 at size 5 is traced, so the line records the request and not the fallback. Quotes,
  // backslashes and bytes beyond ASCII are written as hex escapes.
  const std::vector<std::string> expected = {
      "init 0",
      "clear",
      "rect 0 479 639 0 12",
      "line 0 60 639 60 12",
      "text 5 6 12 0 1 0 2 \"default\"",
      "text 320 15 12 1 4 1 1 \"Peoplex v2.0\"",
      "text 320 100 14 2 5 2 0 \"Ma\\x9a\\x22\\x5c\"",
      "closegraph",
  };
  EXPECT_EQ(TraceLinesFrom(start), expected);

  folder.Remove("EGAVGA.BGI");
  const size_t failed = TraceSize();
  EXPECT_NE(InitGraph(), 0);
  const std::vector<std::string> lines = TraceLinesFrom(failed);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("init ", 0), 0u);
  EXPECT_NE(lines[0], "init 0");
}

// Reads a PNG back as RGB pixels.
bool ReadPngRgb(const std::string& path, std::vector<uint8_t>& rgb, int& width, int& height) {
  // libpng's simplified interface wants the version set before the read begins. The format is
  // chosen after that call, which fills in the file's own, and before the size is computed, since
  // the size depends on it. A row stride of 0 means rows without padding, which the caller's
  // indexing relies on.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}

TEST_F(Graphics, AScreenshotHoldsThePixelsDrawn) {
  ClearScreen();
  SetDrawColor(12);
  DrawRectangle(0, 479, 639, 0);
  DrawLine(0, 60, 639, 60);
  SelectFont(FontId::Triplex, 4);
  SetTextAlignment(Horizontal::Centre, Vertical::Centre);
  DrawText(320, 15, "Peoplex v2.0");
  // Draws a bar in each palette colour so that the comparison covers the whole palette. Bars are
  // 21 pixels wide and 30 apart; the last one, colour 15, spans x 470 to 490.
  for (int colour = 0; colour < kColourCount; ++colour) {
    SetDrawColor(colour);
    for (int y = 100; y < 110; ++y) DrawLine(20 + 30 * colour, y, 40 + 30 * colour, y);
  }
  const std::string path = (folder_.Path() / "shot.png").string();
  ASSERT_TRUE(WritePng(Screen(), path.c_str()));
  std::vector<uint8_t> rgb;
  int width = 0;
  int height = 0;
  ASSERT_TRUE(ReadPngRgb(path, rgb, width, height));
  ASSERT_EQ(width, kScreenWidthPx);
  ASSERT_EQ(height, kScreenHeightPx);
  int mismatches = 0;
  for (int y = 0; y < kScreenHeightPx; ++y) {
    for (int x = 0; x < kScreenWidthPx; ++x) {
      const Rgb want = kPalette[PixelAt(Screen(), x, y)];
      // Three bytes per pixel, row after row: the pixel at x 2, y 1 starts at byte 3 * (640 + 2) =
      // 1926. Mismatches are counted so that a wrong picture gives one failure instead of
      // thousands.
      const uint8_t* got = &rgb[3 * (y * kScreenWidthPx + x)];
      mismatches += got[0] != want.red || got[1] != want.green || got[2] != want.blue;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// ---- Sample pictures ----

// The main-menu screen and a table of contact rows, drawn through the graphics operations.
// With PEOPLEX_SAMPLE_DIR set, the pictures are written there (docs/ keeps the committed ones).
void DrawFrameForSample() {
  // Leaves the small font at size 5, right and centre aligned, in colour 14, so callers choose
  // their own settings before drawing more.
  ClearScreen();
  SetDrawColor(12);
  DrawRectangle(0, 479, 639, 0);
  DrawLine(0, 60, 639, 60);
  SelectFont(FontId::Triplex, 4);
  SetTextAlignment(Horizontal::Centre, Vertical::Centre);
  SetDrawColor(12);
  DrawText(320, 15, "Peoplex v2.0");
  SelectFont(FontId::Triplex, 1);
  SetDrawColor(14);
  DrawText(320, 43, "Contacts directory");
  SelectFont(FontId::Small, 5);
  SetTextAlignment(Horizontal::Right, Vertical::Centre);
}

// The picture just written is the one docs/ keeps, pixel for pixel, unless it is being remade.
void ExpectCommittedPicture(const fs::path& written, bool remaking) {
  // When the pictures are being remade, a difference from the kept ones is expected, so nothing is
  // compared. The assertions below end only this helper; the calling test carries on.
  if (remaking) return;
  const fs::path committed = fs::path(PEOPLEX_SOURCE_DIR) / "docs" / written.filename();
  const std::optional<xtest::RgbImage> drawn = xtest::ReadPng(written.string());
  const std::optional<xtest::RgbImage> kept = xtest::ReadPng(committed.string());
  ASSERT_TRUE(drawn.has_value()) << written;
  ASSERT_TRUE(kept.has_value()) << committed;
  EXPECT_EQ(drawn->width_px, kept->width_px);
  EXPECT_EQ(drawn->height_px, kept->height_px);
  EXPECT_TRUE(drawn->rgb == kept->rgb) << written.filename() << " differs from " << committed
                                       << "; remake it with PEOPLEX_SAMPLE_DIR=docs if the change is meant";
}

TEST_F(Graphics, SamplePicturesOfBothFonts) {
  const char* sample_dir = std::getenv("PEOPLEX_SAMPLE_DIR");
  const bool remaking = sample_dir != nullptr;
  const fs::path out = remaking ? fs::path(sample_dir) : folder_.Path();

  DrawFrameForSample();
  SetDrawColor(kDataColour);
  SetTextAlignment(Horizontal::Left, Vertical::Bottom);
  SelectFont(FontId::Triplex, 3);
  for (const MenuChoice& choice : kMainMenuChoices) DrawText(200, choice.y, choice.text);
  ASSERT_TRUE(WritePng(Screen(), (out / "fonts-triplex.png").c_str()));
  ExpectCommittedPicture(out / "fonts-triplex.png", remaking);

  DrawFrameForSample();
  SelectFont(FontId::Small, 4);
  // Some words are split into neighbouring literals because a hex escape takes in all the hex
  // digits that follow: in \x82 followed by "ans" the letter a would become part of the number.
  // Ending the literal ends the escape.
  const char* rows[][4] = {
      {"Potocnik-Zupancic Ana Marija", "Ljubljana", "Presernova cesta 12", "01 234 56 78"},
      {"M\x81ller J\x81rgen", "K\x94ln", "Domkloster 4", "0221 998877"},
      {"Fran\x87ois L\x82on",
       "Orl\x82"
       "ans",
       "Rue de la Paix 3", "02 38 11 22 33"},
      {"\x8fngstr\x94m \x8fsa", "G\x94teborg", "Kungsgatan 9", "031 12 34 56"},
      {"Pe\xa4"
       "a N\xa3\xa4"
       "ez Jos\x82",
       "M\xa0laga", "Calle Larios 5", "952 00 11 22"},
  };
  // Counts from 1 because the baseline is 15 * k + 60: row 1 stands at 75 with its line at 80, row
  // 5 at 135 with its line at 140. The limit must match the number of rows in the table above.
  for (int k = 1; k <= 5; ++k) {
    // Set again for each row, because the line under the previous row left the colour at 12.
    SetDrawColor(10);
    SetTextAlignment(Horizontal::Left, Vertical::Bottom);
    const int y = 15 * k + 60;
    DrawText(5, y, rows[k - 1][0]);
    DrawText(185, y, rows[k - 1][1]);
    DrawText(325, y, rows[k - 1][2]);
    DrawText(530, y, rows[k - 1][3]);
    SetDrawColor(12);
    DrawLine(0, y + 5, 639, y + 5);
  }
  SelectFont(FontId::Small, 5);
  SetDrawColor(14);
  SetTextAlignment(Horizontal::Right, Vertical::Centre);
  DrawText(320, 250, "Moment...");
  SelectFont(FontId::Triplex, 2);
  SetTextAlignment(Horizontal::Centre, Vertical::Centre);
  SetDrawColor(12);
  DrawText(320, 460, "Press ENTER to return to main menu !");
  ASSERT_TRUE(WritePng(Screen(), (out / "fonts-small.png").c_str()));
  ExpectCommittedPicture(out / "fonts-small.png", remaking);
}

}  // namespace

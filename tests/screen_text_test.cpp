// The screen's text: what the graphics drew and the console wrote, composed into lines in reading
// order; a label and the field typed beside it are one line, what does not show is not there.
#include "platform/display/screen_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A text drawn with its box; colour 0 is the background.
struct Drawn {
  int left_px, top_px, right_px, bottom_px;
  std::string text;
  uint8_t colour = 10;
};

// Cells written in one cell row, from a column on (both counted from 0), in a colour.
struct Cells {
  // Composed turns these into pixels at 8 by 16 per cell: column 33, row 13 is noted at x 264, y
  // 208.
  int column, row;
  std::string text;
  uint8_t colour = 14;
};

// Notes the drawn texts first and the cells after them, then returns the composed lines as UTF-8.
// The noted text is state shared between calls, so it is cleared on entry to keep one case out of
// the next. It is not cleared on return, and the scrolling test builds on what is left.
std::string Composed(const std::vector<Drawn>& drawn, const std::vector<Cells>& cells) {
  ForgetScreenText();
  for (const Drawn& d : drawn) NoteDrawnText(d.left_px, d.top_px, d.right_px, d.bottom_px, d.text, d.colour);
  for (const Cells& c : cells) {
    for (size_t i = 0; i < c.text.size(); ++i) {
      NoteCell((c.column + static_cast<int>(i)) * 8, c.row * 16, static_cast<uint8_t>(c.text[i]), c.colour);
    }
  }
  ScreenText text;
  ComposeScreenText(text);
  char utf8[8192];
  // The returned length sets the string's size, so nothing here relies on a terminating zero.
  return std::string(utf8, static_cast<size_t>(ScreenTextUtf8(text, utf8, sizeof utf8)));
}

TEST(ScreenText, LinesInReadingOrder) {
  struct Case {
    const char* what;
    std::vector<Drawn> drawn;
    std::vector<Cells> cells;
    std::string expected;
  };
  // Cells and boxes share a line without having equal tops: "Novak" starts at y 208 beside a label
  // box from 204 to 214, and "Praha" at 224 beside one from 220 to 230.
  const Case cases[] = {
      {"top to bottom, whatever the order drawn",
       {{200, 180, 400, 198, "2.....Search name"}, {200, 150, 400, 168, "1.....Add data"}},
       {},
       "1.....Add data\n2.....Search name\n"},
      {"a label and the field typed beside it: one line, left to right",
       {{40, 204, 200, 214, "Surname & name : "}, {90, 220, 200, 230, "  City :"}},
       {{33, 13, "Novak"}, {33, 14, "Praha"}},
       "Surname & name : Novak\nCity : Praha\n"},
      {"texts in the background colour do not show",
       {{0, 0, 100, 10, "shown"}, {0, 40, 100, 50, "hidden", 0}},
       {{0, 10, "typed", 0}},
       "shown\n"},
      {"cells with one blank between are one piece, a wide gap makes two, each in its place on the line",
       {{300, 100, 360, 114, "middle"}},
       {{0, 6, "left x"}, {60, 6, "right"}},
       "left x middle right\n"},
      {"code page 437 letters as UTF-8", {{0, 0, 100, 10, "Dvo\x9d\xa0k"}}, {}, "Dvo\xc2\xa5\xc3\xa1k\n"},
      {"nothing drawn, no line", {}, {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Composed(c.drawn, c.cells), c.expected) << c.what;
}

TEST(ScreenText, EveryTextOfAFullListPageCounts) {
  std::vector<Drawn> drawn;
  std::string expected;
  // 26 rows of 4 give 104 texts. Boxes are 10 pixels high and 15 apart, so 5 pixels keep
  // neighbouring rows from joining into one line.
  for (int row = 0; row < 26; ++row) {
    for (int column = 0; column < 4; ++column) {
      drawn.push_back({column * 160, 60 + row * 15, column * 160 + 100, 70 + row * 15,
                       "r" + std::to_string(row) + "c" + std::to_string(column)});
    }
    expected += "r" + std::to_string(row) + "c0 r" + std::to_string(row) + "c1 r" + std::to_string(row) +
                "c2 r" + std::to_string(row) + "c3\n";
  }
  EXPECT_EQ(Composed(drawn, {}), expected);
}

TEST(ScreenText, ClearingForgetsAndScrollingMovesTheCells) {
  // Called only for the text it leaves noted; the returned string is not needed.
  Composed({{0, 0, 100, 10, "title"}}, {{0, 2, "first"}, {0, 3, "second"}});
  NoteCellsScrolledUp(25);
  ScreenText text;
  ComposeScreenText(text);
  char utf8[256];
  EXPECT_EQ(std::string(utf8, static_cast<size_t>(ScreenTextUtf8(text, utf8, sizeof utf8))),
            "title\nfirst\nsecond\n");
  // Row 2 was noted at y 32, one cell height lower.
  EXPECT_EQ(text.lines[1].top_px, 16) << "the cells moved one row up";
  ForgetScreenText();
  // The same object still holds three lines, so a count of 0 also shows that composing replaces
  // old contents.
  ComposeScreenText(text);
  EXPECT_EQ(text.count, 0);
}

}  // namespace

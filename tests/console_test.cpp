// The console over the graphics screen: line editing, echo, wrapping and scrolling of the text
// window, one screenshot before each key, and the trace of its operations.
#include "platform/input/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "glyph_tables.h"
#include "platform/display/framebuffer.h"
#include "platform/display/graphics.h"
#include "platform/input/keyboard.h"
#include "platform/program/io_status.h"
#include "tests/support/child_process.h"
#include "tests/support/headless_session.h"
#include "tests/support/program_run.h"

namespace {

// Whatever the console does not draw keeps this colour, so a cell it fills shows its black.
constexpr uint8_t kBackdrop = 5;

// Fixture for the graphics-screen tests. SetUp repaints the framebuffer and sets text colour 14,
// but does not itself put back the cursor, the trace, the screenshot count or the previously typed
// line. That is why the tests place the cursor themselves and compare counts against a value taken
// at their start.
class ConsoleOverGraphics : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadlessSession();
    if (!GraphicsStarted()) {
      // The driver file is read from the current directory.
      ASSERT_EQ(chdir(PEOPLEX_DIST_DIR), 0);
      // Runs only when graphics is not up yet, and after the chdir, which stays in force for the
      // rest of the process. A failed ASSERT here makes GoogleTest skip the test body.
      ASSERT_EQ(InitGraph(), 0);
    }
    FillFramebuffer(Screen(), kBackdrop);
    SetTextColor(14);
  }
};

struct TypedLine {
  std::string stored;
  int returned = 0;
  std::string trace;  // the readline trace line
};

// Types one line and collects what ReadLine left behind. The keys are queued before the read and
// must end with "\r", the Enter that finishes the line. max_chars may be at most
// kLineInputMaxChars, or the guard byte below falls outside the array.
TypedLine Type(std::string_view keys, int max_chars) {
  FeedKeys(keys);
  uint8_t target[kLineInputMaxChars + 1];
  // Guard byte just behind the part ReadLine may fill: with max_chars 28 it is target[28]. The
  // array's extra element leaves room for it even at kLineInputMaxChars.
  target[max_chars] = 0xAA;
  TypedLine typed;
  typed.returned = ReadLine(target, max_chars);
  EXPECT_EQ(target[max_chars], 0xAA) << "ReadLine wrote past max_chars";
  typed.stored.assign(reinterpret_cast<const char*>(target), static_cast<size_t>(typed.returned));
  const std::vector<std::string> trace = TraceLines();
  // The trace is read right after ReadLine, so its last entry belongs to this line.
  if (!trace.empty()) typed.trace = trace.back();
  return typed;
}

// Empty when the cell shows `character` in `colour` on black, otherwise where it differs.
std::string CellDifference(int column, int row, uint8_t character, uint8_t colour) {
  for (int y = 0; y < kCellHeightPx; ++y) {
    for (int x = 0; x < kCellWidthPx; ++x) {
      // The top bit of a font row is the leftmost pixel: x = 0 tests 0x80, x = 7 tests 0x01.
      // Columns and rows count from 1, so cell 10,5 starts at pixel 72,64.
      const bool ink = (kCellFont8x16[character][y] & (0x80 >> x)) != 0;
      const int got = PixelAt(Screen(), (column - 1) * kCellWidthPx + x, (row - 1) * kCellHeightPx + y);
      if (got != (ink ? colour : 0)) {
        return "cell " + std::to_string(column) + "," + std::to_string(row) + " pixel " + std::to_string(x) +
               "," + std::to_string(y) + " is " + std::to_string(got);
      }
    }
  }
  return "";
}

// With kBackdrop this shows that the console never painted the cell; with 0, that it was painted
// or erased to black.
bool CellIsAll(int column, int row, uint8_t colour) {
  for (int y = 0; y < kCellHeightPx; ++y) {
    for (int x = 0; x < kCellWidthPx; ++x) {
      if (PixelAt(Screen(), (column - 1) * kCellWidthPx + x, (row - 1) * kCellHeightPx + y) != colour)
        return false;
    }
  }
  return true;
}

std::string Repeated(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST_F(ConsoleOverGraphics, LineEditingKeys) {
  struct Case {
    std::string_view name;
    std::string previous;  // the line typed just before, whole; Ctrl-D and Ctrl-F bring it back
    int previous_max_chars;
    std::string keys;
    int max_chars;
    std::string stored;
    std::string whole;
  };
  // The parentheses matter: braces would choose the initializer-list constructor and give the two
  // characters "~x".
  const std::string x126(126, 'x');
  // Recall copies from the previous line starting at the current length: after "ab", Ctrl-F on
  // "hello" adds "llo" and gives "abllo", while Ctrl-D adds one character. At the cap of 126 the
  // "y" is refused, Backspace leaves 125 and "z" fills the line again. The zero-byte case passes
  // its length 5 explicitly, since a plain literal would end at the zero; the zero and the "b"
  // after it vanish, leaving "ac".
  const Case cases[] = {
      {"plain", "hello", 126, "abc\r", 28, "abc", "abc"},
      {"empty line", "hello", 126, "\r", 28, "", ""},
      {"cut to N", "hello", 126, "abcdefgh\r", 5, "abcde", "abcdefgh"},
      {"at most 126", "hello", 126, x126 + "yyyy\r", 126, x126, x126},
      {"erasing at the cap makes room", "hello", 126, x126 + "y{Backspace}z\r", 126, x126.substr(1) + "z",
       x126.substr(1) + "z"},
      {"backspace", "hello", 126, "abc{Backspace}d\r", 28, "abd", "abd"},
      {"ctrl-s, also on an empty line", "hello", 126, "ab{Ctrl-S}{Ctrl-S}{Ctrl-S}c\r", 28, "c", "c"},
      {"esc", "hello", 126, "abc{Esc}de\r", 28, "de", "de"},
      {"ctrl-a", "hello", 126, "ab{Ctrl-A}\r", 28, "", ""},
      {"ctrl-d twice", "hello", 126, "{Ctrl-D}{Ctrl-D}\r", 28, "he", "he"},
      {"ctrl-d takes the character at the current length", "hello", 126, "X{Ctrl-D}\r", 28, "Xe", "Xe"},
      {"ctrl-f", "hello", 126, "ab{Ctrl-F}\r", 28, "abllo", "abllo"},
      {"ctrl-f after an erase", "hello", 126, "help{Backspace}{Ctrl-F}\r", 28, "hello", "hello"},
      {"nothing left to recall", "hello", 126, "hello!{Ctrl-F}{Ctrl-D}\r", 28, "hello!", "hello!"},
      // Pressed more often than the previous line has characters: the line ends where it ended.
      {"ctrl-d past the end", "Ana", 126, "{Ctrl-D}{Ctrl-D}{Ctrl-D}{Ctrl-D}{Ctrl-D}\r", 28, "Ana", "Ana"},
      {"ctrl-d right after ctrl-f", "Ana", 126, "{Ctrl-F}{Ctrl-D}{Ctrl-F}\r", 28, "Ana", "Ana"},
      {"ctrl-d and ctrl-f past a full line", x126, 126, "{Ctrl-F}{Ctrl-D}{Ctrl-D}{Ctrl-F}\r", 126, x126,
       x126},
      {"ctrl-d one at a time past a full line", x126, 126, Repeated("{Ctrl-D}", 128) + "\r", 126, x126, x126},
      {"recall of a line cut short keeps all of it", "abcdefgh", 3, "{Ctrl-F}\r", 28, "abcdefgh", "abcdefgh"},
      {"recall then cut", "abcdefgh", 126, "{Ctrl-F}\r", 4, "abcd", "abcdefgh"},
      {"control characters and keys without one are ignored", "hello", 126,
       "a{Tab}\n{Ctrl-Z}{Ctrl-B}{Ctrl-C}{Ctrl-E}{F1}{Left}{Alt-X}{Del}{Ins}{Home}b\r", 28, "ab", "ab"},
      {"code page 437 bytes and 127 are characters", "hello", 126, "\x81\xe9 \x7f\r", 28, "\x81\xe9 \x7f",
       "\x81\xe9 \x7f"},
      {"a lone zero byte swallows the next byte", "hello", 126, std::string("a\0bc\r", 5), 28, "ac", "ac"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MoveCursor(1, 2);
    Type(c.previous + "\r", c.previous_max_chars);
    // Enter moved the cursor on after the previous line, so it goes back to the cell that the
    // expected trace names.
    MoveCursor(1, 2);
    const TypedLine typed = Type(c.keys, c.max_chars);
    EXPECT_EQ(typed.stored, c.stored);
    EXPECT_EQ(typed.returned, static_cast<int>(c.stored.size()));
    // The trace shows the line before the cut: "abcdefgh" read with max_chars 5 stores "abcde" but
    // is traced whole.
    EXPECT_EQ(typed.trace, "readline 1 2 14 " + Quoted(c.whole));
  }
}

TEST_F(ConsoleOverGraphics, EchoFillsTheWholeCellInTheTextColour) {
  struct Case {
    int text_colour;
    uint8_t drawn;
  };
  // Only the low four bits reach the pixels: 30 is 16 + 14 and draws as 14, 132 is 128 + 4 and
  // draws as 4. Colour 0 gives an all-black cell, which still differs from the backdrop.
  const Case cases[] = {{14, 14}, {10, 10}, {30, 14}, {132, 4}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text_colour);
    // Wipes the cells of the previous case, or the untouched-neighbour checks could not tell old
    // drawing from new.
    FillFramebuffer(Screen(), kBackdrop);
    SetTextColor(c.text_colour);
    MoveCursor(10, 5);
    Type("A\xdb\r", 28);
    EXPECT_EQ(CellDifference(10, 5, 'A', c.drawn), "");
    EXPECT_EQ(CellDifference(11, 5, 0xdb, c.drawn), "");
    EXPECT_TRUE(CellIsAll(9, 5, kBackdrop));
    EXPECT_TRUE(CellIsAll(12, 5, kBackdrop));
    EXPECT_TRUE(CellIsAll(10, 4, kBackdrop));
    EXPECT_TRUE(CellIsAll(10, 6, kBackdrop));
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), 6);
  }
}

TEST_F(ConsoleOverGraphics, ErasedCellsTurnBlackAndEscReturnsToTheStart) {
  MoveCursor(10, 5);
  // The letters fill columns 10 to 12, Backspace blanks 12, Esc blanks the other two and "x" lands
  // on column 10 again. Column 13, where the cursor stood after "c", must stay unpainted.
  FeedKeys("abc{Backspace}{Esc}x\r");
  uint8_t line[kLineInputMaxChars];
  ReadLine(line, 28);
  EXPECT_EQ(CellDifference(10, 5, 'x', 14), "");
  EXPECT_TRUE(CellIsAll(11, 5, 0));
  EXPECT_TRUE(CellIsAll(12, 5, 0));
  EXPECT_TRUE(CellIsAll(13, 5, kBackdrop));
}

TEST_F(ConsoleOverGraphics, TypingPastColumn80WrapsAndErasingFollowsBack) {
  MoveCursor(79, 3);
  // "a" and "b" take columns 79 and 80 and "c" wraps to row 4. The two erasures lead back to
  // column 80, where "d" replaces "b".
  Type("abc{Backspace}{Backspace}d\r", 28);
  EXPECT_EQ(CellDifference(79, 3, 'a', 14), "");
  EXPECT_EQ(CellDifference(80, 3, 'd', 14), "");
  EXPECT_TRUE(CellIsAll(1, 4, 0));  // 'c' was there
  EXPECT_EQ(CursorColumn(), 1);
  // Row 5, not 4: "d" in column 80 had already wrapped the cursor to row 4 before Enter moved it
  // down.
  EXPECT_EQ(CursorRow(), 5);
}

TEST_F(ConsoleOverGraphics, EnterOnRow25ScrollsTheWindowUpOneRow) {
  PutPixel(Screen(), 100, 10, 2);   // row 1: scrolls off
  PutPixel(Screen(), 100, 370, 9);  // row 24: moves up to row 23
  PutPixel(Screen(), 100, 420, 3);  // below the 25-row window: stays
  MoveCursor(1, 25);
  const TypedLine typed = Type("x\r", 28);
  EXPECT_EQ(typed.trace, "readline 1 25 14 \"x\"");
  // One text row is 16 pixels, so the mark at y 370 is now at 354.
  EXPECT_EQ(PixelAt(Screen(), 100, 354), 9);
  // This pixel came up from row 25 at y 386, which was still backdrop because "x" covers only the
  // first 8 pixels across.
  EXPECT_EQ(PixelAt(Screen(), 100, 370), kBackdrop);
  EXPECT_EQ(PixelAt(Screen(), 100, 420), 3);
  EXPECT_EQ(PixelAt(Screen(), 100, 10), kBackdrop);
  EXPECT_EQ(CellDifference(1, 24, 'x', 14), "");
  for (int column = 1; column <= kConsoleColumns; ++column) EXPECT_TRUE(CellIsAll(column, 25, 0)) << column;
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 25);
}

// A line that wraps on row 25 scrolls at once; erasing goes back over the scrolled cells.
TEST_F(ConsoleOverGraphics, WrapOnRow25ScrollsAndErasingFollowsTheScrolledCells) {
  MoveCursor(80, 25);
  const TypedLine typed = Type("ab{Backspace}{Backspace}c\r", 28);
  // The trace keeps the cell where the line began, although the scroll moved that cell to row 24
  // while typing.
  EXPECT_EQ(typed.trace, "readline 80 25 14 \"c\"");
  // 'a' scrolled from row 25 to 24 and was erased there; 'c' took its cell; Enter scrolled again.
  EXPECT_EQ(CellDifference(80, 23, 'c', 14), "");
  EXPECT_TRUE(CellIsAll(1, 24, 0));  // 'b' was typed and erased here
  // This is the row that the first scroll blanked, moved up by the second.
  EXPECT_TRUE(CellIsAll(80, 24, 0));
}

TEST_F(ConsoleOverGraphics, OneScreenshotBeforeEachKeyOfALine) {
  const size_t before = ScreenshotCount();
  MoveCursor(1, 1);
  Type("ab{F1}\r", 28);
  // The four keys are "a", "b", F1 and Enter: a key that the line ignores still gets its
  // screenshot.
  EXPECT_EQ(ScreenshotCount(), before + 4);
}

TEST_F(ConsoleOverGraphics, OperationsAreTraced) {
  const size_t before = TraceLines().size();
  ClearTextScreen();
  SetTextColor(14);
  MoveCursor(34, 14);
  MoveCursor(81, 1);
  Type("Novak \"A\"\r", 28);
  SetTextColor(30);
  SetTextColor(132);
  WriteLine("ok\\");
  const std::vector<std::string> trace = TraceLines();
  // The move to 81,1 is traced although it is ignored, as the readline entry still starts at
  // 34,14. Colour 132 is recorded as 20: the 128 becomes 16 and the 4 stays. Quotes and
  // backslashes appear as \x22 and \x5c. The whole list is compared, so an extra entry, such as
  // one for each echoed character, would fail.
  const std::vector<std::string> expected = {
      "cleartext",
      "textcolor 14",
      "cursor 34 14",
      "cursor 81 1",
      "readline 34 14 14 \"Novak \\x22A\\x22\"",
      "textcolor 30",
      "textcolor 20",
      "writeline 20 \"ok\\x5c\"",
  };
  EXPECT_EQ(std::vector<std::string>(trace.begin() + static_cast<long>(before), trace.end()), expected);
}

TEST_F(ConsoleOverGraphics, CursorMovesOutsideTheWindowAreIgnored) {
  // One step beyond each of the four edges, then both coordinates negative.
  const int moves[][2] = {{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-5, -5}};
  MoveCursor(7, 9);
  for (const auto& move : moves) {
    MoveCursor(move[0], move[1]);
    EXPECT_EQ(CursorColumn(), 7) << move[0] << "," << move[1];
    EXPECT_EQ(CursorRow(), 9) << move[0] << "," << move[1];
  }
  MoveCursor(80, 25);
  EXPECT_EQ(CursorColumn(), 80);
  EXPECT_EQ(CursorRow(), 25);
}

TEST_F(ConsoleOverGraphics, WriteLineAndTheBreakMarkDrawIntoCells) {
  SetTextColor(12);
  MoveCursor(3, 7);
  WriteLine("Hi");
  EXPECT_EQ(CellDifference(3, 7, 'H', 12), "");
  EXPECT_EQ(CellDifference(4, 7, 'i', 12), "");
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 8);
  MoveCursor(5, 9);
  WriteBreakMark();
  EXPECT_EQ(CellDifference(5, 9, '^', 12), "");
  EXPECT_EQ(CellDifference(6, 9, 'C', 12), "");
  EXPECT_EQ(CursorRow(), 10);
}

TEST_F(ConsoleOverGraphics, WriteLineIsSkippedWhileAnIoCodeIsPending) {
  MoveCursor(3, 7);
  SetIoStatus(2);
  WriteLine("Hi");
  EXPECT_EQ(PendingIoStatus(), 2);
  // Cleared before the test ends, because a code left pending would make later WriteLine calls
  // draw nothing.
  ClearIoStatus();
  EXPECT_TRUE(CellIsAll(3, 7, kBackdrop));
  EXPECT_EQ(CursorColumn(), 3);
  EXPECT_EQ(CursorRow(), 7);
}

TEST_F(ConsoleOverGraphics, ClearTextScreenBlanksTheWindowOnly) {
  MoveCursor(9, 9);
  ClearTextScreen();
  EXPECT_EQ(PixelAt(Screen(), 0, 0), 0);
  // The window is 80 by 8 pixels wide and 25 by 16 high, so 639,399 is its last pixel and y 400
  // the first line below it.
  EXPECT_EQ(PixelAt(Screen(), 639, 399), 0);
  EXPECT_EQ(PixelAt(Screen(), 0, 400), kBackdrop);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
}

// ---- The text screen: standard output, in a child so that the test's own output is untouched ----

// The session is set up in the test process: a child that set it up itself would hold its own key pipe open.
TEST(ConsoleTextScreen, WritesPlainTextToFilesAndAnsiSequencesToTerminals) {
  StartHeadlessSession();
  struct Case {
    std::string_view name;
    ChildOutput output;
    void (*body)();
    std::string_view out;
  };
  // A terminal gets escape sequences and UTF-8; a pipe gets only the text, in its code page 437
  // bytes. Colour 12 becomes 91, bright red, with 25 for blinking off; 4 + 128 becomes 31, red,
  // with 5 for blinking on. A line refused because of a pending code loses its line ending too, so
  // only "y" comes out.
  const Case cases[] = {
      {"line to a pipe", ChildOutput::Pipe,
       [] {
         SetTextColor(12);
         ClearTextScreen();
         MoveCursor(5, 5);
         WriteLine("Goodbye");
       },
       "Goodbye\r\n"},
      {"line to a terminal", ChildOutput::Terminal,
       [] {
         SetTextColor(12);
         ClearTextScreen();
         MoveCursor(5, 5);
         WriteLine("Goodbye");
       },
       "\x1b[25;91m\x1b[2J\x1b[H\x1b[5;5HGoodbye\r\n"},
      {"blinking on a terminal", ChildOutput::Terminal,
       [] {
         SetTextColor(4 + 128);
         WriteLine("x");
         SetTextColor(7);
       },
       "\x1b[5;31mx\r\n\x1b[25;37m"},
      {"code page 437 to a terminal", ChildOutput::Terminal, [] { WriteLine("\x81\xdb"); },
       "\xc3\xbc\xe2\x96\x88\r\n"},
      {"code page 437 to a pipe", ChildOutput::Pipe, [] { WriteLine("\x81\xdb"); }, "\x81\xdb\r\n"},
      {"nothing while an I/O code is pending", ChildOutput::Pipe,
       [] {
         SetIoStatus(2);
         WriteLine("x");
         ClearIoStatus();
         WriteLine("y");
       },
       "y\r\n"},
  };
  for (const Case& c : cases) {
    const ChildRun run = RunInChild(
        [&c] {
          // Graphics may still be on from an earlier test in this process, and then the text would
          // be drawn into the framebuffer instead of written to standard output.
          if (GraphicsStarted()) CloseGraphics();
          c.body();
        },
        "", ChildInputEnd::Closed, c.output);
    EXPECT_EQ(run.exit_status, kChildBodyReturned) << c.name;
    EXPECT_EQ(run.out, c.out) << c.name;
  }
}

TEST(ConsoleTextScreen, LineInputEchoesAndErasesOnStandardOutput) {
  StartHeadlessSession();
  const ChildRun run = RunInChild(
      [] {
        if (GraphicsStarted()) CloseGraphics();
        uint8_t line[kLineInputMaxChars];
        const int length = ReadLine(line, 10);
        WriteLine(std::string_view(reinterpret_cast<const char*>(line), static_cast<size_t>(length)));
      },
      "abc{Backspace}d\r", ChildInputEnd::HeldOpen);
  EXPECT_EQ(run.exit_status, kChildBodyReturned);
  // Backspace is echoed as step back, blank, step back, which wipes the "c" before "d" takes its
  // place. The first "\r\n" is the echo of Enter; the second "abd" comes from WriteLine.
  EXPECT_EQ(run.out, "abc\b \bd\r\nabd\r\n");
}

}  // namespace

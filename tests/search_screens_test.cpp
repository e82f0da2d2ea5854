// The three searches end to end: their prompts, exact matching, the rows of the result screen in
// table order, the not-found lines, and the key that ends the screen left for the main menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace {

// The number of trace lines one drawing of the frame takes. Its title is the fourth of them, at
// offset 3, so a change in how the frame is drawn affects this count and also the offsets 2 and 3
// used with it below.
constexpr int kFrameLineCount = 5;
// Drawn in the style the frame leaves behind, in the subtitle's colour.
const std::string kMoment = TextLine(
    kCentreXPx, 100, {kInputColour, FontId::Small, 5, Horizontal::Right, Vertical::Centre}, "Moment...");

// Each result screen of the run: the lines after the frame that follows "Moment..." up to the
// bottom line. The "Moment..." line itself must come straight after a frame.
std::vector<std::vector<std::string>> ResultScreens(const std::vector<std::string>& trace) {
  std::vector<std::vector<std::string>> screens;
  for (size_t i = 0; i < trace.size(); ++i) {
    if (trace[i] != kMoment) continue;
    // With the title at offset 3 of five frame lines, it stands two lines before whatever follows
    // the frame. The test of i comes first because i - 2 would wrap around for an unsigned index
    // of 0 or 1. The checks here are EXPECT and not ASSERT because gtest's ASSERT macros return
    // without a value, which a function returning a vector cannot do.
    EXPECT_TRUE(i >= 2 && trace[i - 2] == kFrameTitle) << "\"Moment...\" is not drawn right after the frame";
    std::vector<std::string> screen;
    // Skips "Moment..." itself and the frame redrawn after it, so for "Moment..." at index 20 the
    // screen's own lines start at 26.
    size_t j = i + 1 + kFrameLineCount;
    // The bottom line is left out of the result. If it never comes, the loop stops at the end of
    // the trace, the next check fails and the partial screen is still returned.
    for (; j < trace.size() && trace[j] != kReturnLine; ++j) screen.push_back(trace[j]);
    EXPECT_LT(j, trace.size()) << "a result screen without its bottom line";
    screens.push_back(screen);
  }
  return screens;
}

// The trace lines of one result row, its fields and then the line under it. k counts from 1: row 1
// stands at y 75, row 2 at y 90.
std::vector<std::string> ResultRow(int k, const TestContact& contact) {
  const int y = 15 * k + 60;
  std::vector<std::string> lines = ContactRowFields(y, contact);
  lines.push_back(RowUnderline(y));
  return lines;
}

// Joins the rows in the order given, so comparing a screen with this checks the order of the
// contacts and that no extra line is drawn, as well as the texts.
std::vector<std::string> Rows(const std::vector<TestContact>& contacts) {
  std::vector<std::string> lines;
  for (size_t k = 1; k <= contacts.size(); ++k) {
    const std::vector<std::string> row = ResultRow(static_cast<int>(k), contacts[k - 1]);
    lines.insert(lines.end(), row.begin(), row.end());
  }
  return lines;
}

// The not-found screens: what was looked for in the data colour, then the notice in red.
std::string Query(int y, const std::string& text) { return CentredLine(y, kDataColour, 2, text); }
std::string Notice(int y, const std::string& text) { return CentredLine(y, kWarningColour, 2, text); }

// The four contacts overlap on purpose for the matching cases: one name begins another, those two
// share an address in different cities, and the last two share both city and address. Each number
// is unique. Changing a field here can turn a near miss below into a match.
const TestContact kNovak{"Novak", "Praha", "Dlouha 5", "111"};
const TestContact kNovakJan{"Novak Jan", "Brno", "Dlouha 5", "222"};
const TestContact kSvoboda{"Svoboda", "Brno", "Kratka 1", "333"};
const TestContact kVesela{"Vesela", "Brno", "Kratka 1", "444"};
// In falling name order, the opposite of kPeopleSorted, so a saved file in sorted order cannot be
// mistaken for the untouched input.
const std::vector<TestContact> kPeople = {kVesela, kSvoboda, kNovakJan, kNovak};
// As start-up loads and sorts them, and as Quit saves them again.
const std::vector<TestContact> kPeopleSorted = {kNovak, kNovakJan, kSvoboda, kVesela};

TEST(SearchScreens, EachSearchAsksForItsQuery) {
  struct Case {
    std::string keys;
    std::vector<std::string> ask;  // after the frame, up to the frame of "Moment..."
  };
  // In the keys, the first character is the menu choice and each \r ends one typed line. A search
  // by address asks for the city first, then the address one text row lower.
  const Case cases[] = {
      {"2Novak\r",
       {kInputColourLine, CentredLine(100, kDataColour, 3, "Enter surname & name !"), "cursor 34 14",
        FieldLine(14, "Novak"), kNoInputColourLine}},
      {"3Brno\rKratka 1\r",
       {kInputColourLine, TextLine(168, 209, Centred(kDataColour, 1), "City :"), "cursor 34 14",
        FieldLine(14, "Brno"), TextLine(154, 225, Centred(kDataColour, 1), "Address :"), "cursor 34 15",
        FieldLine(15, "Kratka 1"), kNoInputColourLine}},
      {"4111\r",
       {kInputColourLine, CentredLine(100, kDataColour, 3, "Enter tel. number !"), "cursor 34 14",
        FieldLine(14, "111"), kNoInputColourLine}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // The added Enter ends the result screen, and the main menu then reads and ignores it. 9 and y
    // quit normally, which gives status 0.
    const RunResult run = RunWith(kPeople, c.keys + "\r9y");
    EXPECT_EQ(run.exit_status, 0);
    const std::vector<std::string> screen = LinesAfterKey(run.trace, 1);
    // The expected lines are a frame, the prompts, a second frame and "Moment...". For the name
    // search that is 5 + 5 + 5 + 1 = 16 lines. The size is asserted because the code below indexes
    // up to the last of them.
    ASSERT_GE(screen.size(), kFrameLineCount + c.ask.size() + kFrameLineCount + 1);
    EXPECT_EQ(screen[3], kFrameTitle);
    const std::vector<std::string> ask(
        screen.begin() + kFrameLineCount,
        screen.begin() + kFrameLineCount + static_cast<std::ptrdiff_t>(c.ask.size()));
    EXPECT_EQ(ask, c.ask);
    EXPECT_EQ(screen[kFrameLineCount + c.ask.size() + 3], kFrameTitle);
    EXPECT_EQ(screen[kFrameLineCount + c.ask.size() + kFrameLineCount], kMoment);
  }
}

TEST(SearchScreens, MatchesAreExactAndShownInTableOrder) {
  struct Case {
    const char* what;
    std::vector<TestContact> contacts;
    std::string keys;
    std::vector<std::string> shown;
  };
  // A failed name or number search shows the query at y 200 and the notice at 250. A failed
  // address search needs three lines, with the address above the city although the city was typed
  // first, so its notice moves down to 270.
  const Case cases[] = {
      {"name, not the longer name it begins", kPeople, "2Novak\r", Rows({kNovak})},
      {"name, the longer one", kPeople, "2Novak Jan\r", Rows({kNovakJan})},
      {"name in another case", kPeople, "2novak\r", {Query(200, "novak"), Notice(250, "Not found !")}},
      {"name, a prefix only", kPeople, "2Nov\r", {Query(200, "Nov"), Notice(250, "Not found !")}},
      {"name in an empty table", {}, "2Novak\r", {Query(200, "Novak"), Notice(250, "Not found !")}},
      {"empty name query matches no named contact",
       kPeople,
       "2\r",
       {Query(200, ""), Notice(250, "Not found !")}},
      {"address, both in one city", kPeople, "3Brno\rKratka 1\r", Rows({kSvoboda, kVesela})},
      {"address of two cities, only the city asked", kPeople, "3Brno\rDlouha 5\r", Rows({kNovakJan})},
      {"address of two cities, the other one", kPeople, "3Praha\rDlouha 5\r", Rows({kNovak})},
      {"address right, city wrong",
       kPeople,
       "3Ostrava\rDlouha 5\r",
       {Query(200, "Dlouha 5"), Query(220, "in"), Query(240, "Ostrava"), Notice(270, "No such address !")}},
      {"city right, address wrong",
       kPeople,
       "3Praha\rKratka 1\r",
       {Query(200, "Kratka 1"), Query(220, "in"), Query(240, "Praha"), Notice(270, "No such address !")}},
      {"city and address swapped",
       kPeople,
       "3Dlouha 5\rPraha\r",
       {Query(200, "Praha"), Query(220, "in"), Query(240, "Dlouha 5"), Notice(270, "No such address !")}},
      {"address in an empty table",
       {},
       "3Brno\rKratka 1\r",
       {Query(200, "Kratka 1"), Query(220, "in"), Query(240, "Brno"), Notice(270, "No such address !")}},
      {"number", kPeople, "4333\r", Rows({kSvoboda})},
      {"number with a trailing space",
       kPeople,
       "4333 \r",
       {Query(200, "333 "), Notice(250, "No such number !")}},
      {"number in an empty table", {}, "4333\r", {Query(200, "333"), Notice(250, "No such number !")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = RunWith(c.contacts, c.keys + "\r9y");
    EXPECT_EQ(run.exit_status, 0);
    const std::vector<std::vector<std::string>> screens = ResultScreens(run.trace);
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0], c.shown);
    // The bottom line, then the main menu: the Enter that ended the wait was read there.
    EXPECT_TRUE(ContainsInOrder(run.trace, {kReturnLine, kFrameTitle, kMainMenuFirstLine, "key 13"}));
    // A search must not alter the table: Quit saves all four contacts in name order, or none when
    // the run began with an empty table.
    EXPECT_EQ(DecodeDataFile(run.data_file), c.contacts.empty() ? c.contacts : kPeopleSorted);
  }
}

TEST(SearchScreens, MoreMatchesThanFitAreAllDrawnBeforeTheBottomLine) {
  std::vector<TestContact> contacts;
  for (int i = 1; i <= 30; ++i) {
    char name[16];
    // The two digits keep name order equal to number order, as "Name 2" would sort after "Name
    // 10". The start-up sort therefore leaves the contacts as listed here.
    std::snprintf(name, sizeof name, "Name %02d", i);
    contacts.push_back({name, "Brno", "Kratka 1", std::to_string(100 + i)});
  }
  const RunResult run = RunWith(contacts, "3Brno\rKratka 1\r\r9y");
  const std::vector<std::vector<std::string>> screens = ResultScreens(run.trace);
  ASSERT_EQ(screens.size(), 1u);
  // Row 28 stands at y 480, below the last pixel line; row 30 at 510 with its line at 515.
  EXPECT_EQ(screens[0], Rows(contacts));
  EXPECT_EQ(screens[0].back(), "line 0 515 639 515 12");
}

// The result screen only waits until a key is pending and leaves it unread, so the main menu takes
// that key as its choice.
TEST(SearchScreens, TheKeyThatEndsTheResultScreenIsTheNextMenuChoice) {
  struct Case {
    const char* what;
    std::string keys;
    std::vector<int> keys_read;
    std::vector<std::string> then;  // in order after the result screen's bottom line
  };
  const std::string list_row =
      TextLine(185, 75, kRowField, "Dlouha 5");  // the listing puts the address second
  // keys_read holds single key presses only; characters typed into a line do not appear in it.
  // That is why the Enter after 6 is missing from the second case: the listing reads it as a line.
  const Case cases[] = {
      {"Enter returns to the main menu only",
       "2Novak\r\r9y",
       {'2', 13, '9', 'y'},
       {kFrameTitle, kMainMenuFirstLine}},
      {"6 starts the listing at once",
       "2Novak\r6\r9y",
       {'2', '6', '9', 'y'},
       {kFrameTitle, kMainMenuFirstLine, kFrameTitle, list_row}},
      {"4 starts a search by number at once",
       "2Novak\r4222\r\r9y",
       {'2', '4', 13, '9', 'y'},
       {kFrameTitle, kMainMenuFirstLine, CentredLine(100, kDataColour, 3, "Enter tel. number !"),
        TextLine(5, 75, kRowField, "Novak Jan")}},
      {"a key without a character arrives as two menu keys",
       "2Novak\r{F1}9y",
       {'2', 0, 59, '9', 'y'},
       {kFrameTitle, kMainMenuFirstLine}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = RunWith(kPeople, c.keys);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(KeysRead(run.trace), c.keys_read);
    const std::vector<std::string> after = LinesFrom(run.trace, kReturnLine);
    ASSERT_FALSE(after.empty());
    // Runs from the first bottom line to the end of the trace, because some expected lines, such
    // as the listing's row, are drawn only after the menu has read another key.
    std::vector<std::string> rest(std::find(run.trace.begin(), run.trace.end(), kReturnLine),
                                  run.trace.end());
    EXPECT_TRUE(ContainsInOrder(rest, c.then));
    // The wait takes no key and reads no line: the main menu follows the bottom line directly.
    EXPECT_EQ(after[1], "clear");
    EXPECT_EQ(CountLinesStartingWith(after, "readline "), 0);
  }
}

// Adding puts the contact at the end of the table without sorting, and a search shows table order.
// Key 6 between the two searches sorts the table, which moves the new contact from last to first.
TEST(SearchScreens, ANewContactShowsLastUntilTheNextSort) {
  const TestContact abel{"Abel", "Brno", "Kratka 1", "555"};
  // The last \r ends the result screen and is then ignored by the main menu, so this string can be
  // followed directly by another menu choice.
  const std::string search = "3Brno\rKratka 1\r\r";
  const std::string add = "1Abel\rBrno\rKratka 1\r555\r";
  const RunResult run = RunWith(kPeople, add + search + "6\r" + search + "9y");
  EXPECT_EQ(run.exit_status, 0);
  const std::vector<std::vector<std::string>> screens = ResultScreens(run.trace);
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0], Rows({kSvoboda, kVesela, abel}));
  EXPECT_EQ(screens[1], Rows({abel, kSvoboda, kVesela}));
}

}  // namespace

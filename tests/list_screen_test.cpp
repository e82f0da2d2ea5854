// The listing end to end: pages of 26 rows in the list layout, the two wait lines at y 462, and the
// table left in name order.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace {

void Append(std::vector<std::string>& lines, const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
}

std::vector<std::string> ListRow(int k, const TestContact& contact) {
  const int y = 15 * k + 60;
  return {TextLine(5, y, kRowField, contact.name), TextLine(185, y, kRowField, contact.address),
          TextLine(409, y, kRowField, contact.city), TextLine(549, y, kRowField, contact.tel),
          RowUnderline(y)};
}

// Stands for the line read by a wait for Enter, wherever the cursor then is.
const std::string kAnyReadline = "readline *";

bool LinesMatch(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
  if (actual.size() != expected.size()) return false;
  for (size_t i = 0; i < actual.size(); ++i) {
    if (expected[i] == kAnyReadline ? actual[i].rfind("readline ", 0) != 0 : actual[i] != expected[i])
      return false;
  }
  return true;
}

// What the listing draws for these contacts, already in name order, up to the main menu.
std::vector<std::string> Listing(const std::vector<TestContact>& sorted) {
  const std::vector<std::string> frame = FrameLines();
  std::vector<std::string> lines = frame;
  int row = 0;
  for (const TestContact& contact : sorted) {
    Append(lines, ListRow(++row, contact));
    if (row == 26) {
      // The colour is the underline's red, which the step leaves in force.
      lines.push_back(kListContinueLine);
      lines.push_back(kAnyReadline);
      Append(lines, frame);
      row = 0;
    }
  }
  lines.push_back(kListReturnLine);
  lines.push_back(kAnyReadline);
  Append(lines, MainMenuLines());
  return lines;
}

std::vector<TestContact> People(int count) {
  std::vector<TestContact> people;
  for (int i = 1; i <= count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Name %03d", i);
    people.push_back(
        {name, "City " + std::to_string(i), "Street " + std::to_string(i), std::to_string(100 + i)});
  }
  return people;
}

TEST(ListScreen, PagesOf26RowsWithTheAddressBeforeTheCity) {
  struct Case {
    int contacts;
    int pages;
  };
  // 26 contacts give a full page, then a page with only the return line.
  const Case cases[] = {{0, 1}, {1, 1}, {25, 1}, {26, 2}, {27, 2}, {52, 3}, {53, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.contacts) + " contacts");
    const std::vector<TestContact> sorted = People(c.contacts);
    // Stored in reverse, so the sort has work to do whatever order loading gives.
    const std::vector<TestContact> stored(sorted.rbegin(), sorted.rend());
    std::string keys = "6";
    for (int page = 0; page < c.pages; ++page) keys += "\r";
    const RunResult run = RunWith(stored, keys + "9y");
    EXPECT_EQ(run.exit_status, 0);
    const std::vector<std::string> shown = LinesAfterKey(run.trace, 1);
    const std::vector<std::string> expected = Listing(sorted);
    EXPECT_TRUE(LinesMatch(shown, expected)) << ::testing::PrintToString(shown) << "\nexpected\n"
                                             << ::testing::PrintToString(expected);
    EXPECT_EQ(KeysRead(run.trace), (std::vector<int>{'6', '9', 'y'}));
    EXPECT_EQ(DecodeDataFile(run.data_file), sorted);
  }
}

TEST(ListScreen, WaitsEchoAndDiscardWhatIsTyped) {
  // Typed text at either wait is a line read and dropped, never a menu key or a contact field.
  const RunResult run = RunWith(People(26), "6abc\r5\r9y");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(KeysRead(run.trace), (std::vector<int>{'6', '9', 'y'}));
  const std::vector<std::string> shown = LinesAfterKey(run.trace, 1);
  EXPECT_EQ(CountLinesStartingWith(shown, "readline "), 2);
  int read = 0;
  for (const std::string& line : shown) {
    if (line.rfind("readline ", 0) != 0) continue;
    EXPECT_EQ(line.substr(line.rfind(' ') + 1), Quoted(++read == 1 ? "abc" : "5"));
  }
  EXPECT_EQ(DecodeDataFile(run.data_file), People(26));
}

TEST(ListScreen, LeavesTheTableSortedForLaterScreens) {
  const std::vector<TestContact> people = People(3);
  const TestContact abel{"Abel", "City 0", "Street 0", "100"};
  const std::string add = "1Abel\rCity 0\rStreet 0\r100\r";
  struct Case {
    const char* what;
    std::string keys;
    std::vector<TestContact> saved;
  };
  const Case cases[] = {
      {"added, not listed: saved as appended", add + "9y", {people[0], people[1], people[2], abel}},
      {"added, then listed: saved in name order", add + "6\r9y", {abel, people[0], people[1], people[2]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = RunWith(people, c.keys);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(DecodeDataFile(run.data_file), c.saved);
  }
  // The listing saves nothing by itself: ended by Ctrl-Break, the file is as it was.
  const RunResult broken = RunWith(people, add + "6\r");
  EXPECT_EQ(broken.exit_status, 255);
  EXPECT_EQ(DecodeDataFile(broken.data_file), people);
}

}  // namespace

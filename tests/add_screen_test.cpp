// The entry form end to end: the labels and fields in their order, the fields typed straight into
// the new position, the removal of an identical older contact, and the full table.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace {

std::string Label(int x, int y, const char* text) { return TextLine(x, y, Centred(kDataColour, 1), text); }

const std::string kDuplicateMessage =
    CentredLine(200, kDataColour, 2, "Person with such an address already exists !");

std::string Typed(const TestContact& contact) {
  return contact.name + "\r" + contact.city + "\r" + contact.address + "\r" + contact.tel + "\r";
}

const TestContact kNovak{"Novak Jan", "Praha", "Dlouha 5", "123"};
const TestContact kZorn{"Zorn Eva", "Brno", "Kratka 1", "456"};

TEST(AddScreen, EntryFormTypesEachFieldBesideItsLabel) {
  // An existing empty file: the first contact goes into position 1 with no duplicate check.
  const RunResult run = RunWith({}, "1" + Typed(kNovak) + "9y");
  ASSERT_EQ(run.exit_status, 0);
  std::vector<std::string> expected = Frame(run.trace);
  const std::vector<std::string> form = {
      kInputColourLine,
      Label(120, 209, "Surname & name : "),
      "cursor 34 14",
      FieldLine(14, kNovak.name),
      Label(168, 225, "  City :"),
      "cursor 34 15",
      FieldLine(15, kNovak.city),
      Label(154, 241, "  Address :"),
      "cursor 34 16",
      FieldLine(16, kNovak.address),
      Label(131, 257, "  Tel. number :"),
      "cursor 34 17",
      FieldLine(17, kNovak.tel),
      kNoInputColourLine,
  };
  expected.insert(expected.end(), form.begin(), form.end());
  const std::vector<std::string> menu = MainMenuLines();
  expected.insert(expected.end(), menu.begin(), menu.end());
  EXPECT_EQ(LinesAfterKey(run.trace, 1), expected);
  EXPECT_EQ(DecodeDataFile(run.data_file), (std::vector<TestContact>{kNovak}));
}

TEST(AddScreen, IdenticalContactIsKeptOnceAndTheFileRewrittenAtOnce) {
  struct Case {
    const char* what;
    std::vector<TestContact> file_before;
    TestContact typed;
    // The run ends with Ctrl-Break, which saves nothing: the file is the one the removal wrote.
    std::vector<TestContact> file_after;
  };
  const TestContact long_name{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn", "Praha", "Dlouha 5", "123"};
  const TestContact cut_name{"ABCDEFGHIJKLMNOPQRSTUVWXYZab", "Praha", "Dlouha 5", "123"};
  const Case cases[] = {
      // Loaded as Novak, Zorn; the new copy takes the older one's place; the file was Zorn, Novak.
      {"equal to one contact", {kZorn, kNovak}, kNovak, {kNovak, kZorn}},
      {"equal to the last contact", {kZorn, kNovak}, kZorn, {kNovak, kZorn}},
      // Only the first equal contact in table order goes, so two equal contacts stay.
      {"equal to two contacts", {kNovak, kZorn, kNovak}, kNovak, {kNovak, kNovak, kZorn}},
      {"a 40-character name equal once cut to 28", {kZorn, cut_name}, long_name, {cut_name, kZorn}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = RunWith(c.file_before, "1" + Typed(c.typed) + "\r");
    EXPECT_EQ(run.exit_status, 255);
    EXPECT_EQ(DecodeDataFile(run.data_file), c.file_after);
    EXPECT_EQ(run.data_file.size(), 104 * c.file_after.size());
    EXPECT_EQ(CountTextLines(run.trace, "Person with such an address already exists !"), 1);
    const std::vector<std::string> frame = Frame(run.trace);
    EXPECT_TRUE(ContainsInOrder(run.trace, {kNoInputColourLine, frame[0], frame[3], kDuplicateMessage,
                                            kReturnLine, frame[0], frame[3], kMainMenuFirstLine}));
    // The message screen waits for a line; the Enter typed after the form ends it.
    EXPECT_EQ(CountLinesStartingWith(LinesFrom(run.trace, kReturnLine), "readline "), 1);
  }
}

TEST(AddScreen, NearlyIdenticalContactsAreBothKept) {
  struct Case {
    const char* what;
    TestContact typed;
  };
  const Case cases[] = {
      {"name differs in case", {"Novak jan", "Praha", "Dlouha 5", "123"}},
      {"name with a trailing space", {"Novak Jan ", "Praha", "Dlouha 5", "123"}},
      {"city differs in case", {"Novak Jan", "praha", "Dlouha 5", "123"}},
      {"address with a trailing space", {"Novak Jan", "Praha", "Dlouha 5 ", "123"}},
      {"number with a leading space", {"Novak Jan", "Praha", "Dlouha 5", " 123"}},
      {"empty number", {"Novak Jan", "Praha", "Dlouha 5", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = RunWith({kZorn, kNovak}, "1" + Typed(c.typed) + "9y");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(CountTextLines(run.trace, "Person with such an address already exists !"), 0);
    // Appended unsorted; Quit saves the table in its order.
    EXPECT_EQ(DecodeDataFile(run.data_file), (std::vector<TestContact>{kNovak, kZorn, c.typed}));
  }
}

TEST(AddScreen, LongNameIsStoredAsItsFirst28Characters) {
  const std::string typed = "Potocnik-Zupancic Ana Marija Terezija Ka";
  ASSERT_EQ(typed.size(), 40u);
  const RunResult run = RunWith({}, "1" + typed + "\rKranj\rTrg 1\r5\r9y");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_TRUE(ContainsInOrder(run.trace, {FieldLine(14, typed)}));
  EXPECT_EQ(DecodeDataFile(run.data_file),
            (std::vector<TestContact>{{"Potocnik-Zupancic Ana Marija", "Kranj", "Trg 1", "5"}}));
}

TEST(AddScreen, FullTableAppendsNothingAndLosesNothing) {
  std::vector<TestContact> contacts;
  for (int i = 1; i <= 300; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Person %03d", i);
    contacts.push_back({name, "Praha", "Dlouha " + std::to_string(i), std::to_string(1000 + i)});
  }
  // Had the form opened, "Extra" would become a name and the "9" a city, and the run would not quit.
  const RunResult run = RunWith(contacts, "1Extra\r9y");
  EXPECT_EQ(run.exit_status, 0);
  const std::vector<std::string> frame = Frame(run.trace);
  const std::vector<std::string> screen = LinesAfterKey(run.trace, 1);
  EXPECT_TRUE(ContainsInOrder(
      screen, {frame[0], frame[3], CentredLine(200, kWarningColour, 2, "The directory is full !"),
               kReturnLine, frame[0], frame[3], kMainMenuFirstLine}));
  // One line read by the wait for Enter, and no field placed.
  const std::vector<std::string> wait = LinesFrom(run.trace, kReturnLine);
  ASSERT_GE(wait.size(), 2u);
  EXPECT_EQ(wait[1].substr(0, 9), "readline ");
  EXPECT_EQ(wait[1].substr(wait[1].size() - 8), " \"Extra\"");
  EXPECT_EQ(CountLinesStartingWith(screen, "cursor "), 0);
  EXPECT_EQ(DecodeDataFile(run.data_file), contacts);
}

}  // namespace

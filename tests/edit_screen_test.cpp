// The edit screen end to end: choosing a contact by name and number, the change menu and its loop
// test, retyping fields and deleting, judged by the data file, the trace and the exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace {

// Lines from the first one equal to `from` up to (not including) the first later one equal to `to`.
std::vector<std::string> Between(const std::vector<std::string>& trace, const std::string& from,
                                 const std::string& to) {
  std::vector<std::string> lines;
  bool inside = false;
  for (const std::string& line : trace) {
    if (inside && line == to) return lines;
    if (!inside && line == from) inside = true;
    if (inside) lines.push_back(line);
  }
  ADD_FAILURE() << "no " << from << " followed by " << to;
  return {};
}

std::string Menu(int y, const std::string& text) { return CentredLine(y, kDataColour, 1, text); }
const std::string kChangeMenuTitle = Menu(130, "What would you like to change ?");
const std::string kWhichOne = CentredLine(300, kDataColour, 1, "Which one ? (tel. number)");

// A contact as DrawSelectedContact shows it alone under the title band.
std::vector<std::string> SelectedRow(const TestContact& contact) { return ContactRowFields(80, contact); }

const TestContact kHorvat{"Horvat Ivo", "Maribor", "Glavni trg 2", "333"};
const TestContact kNovakA{"Novak Ana", "Ljubljana", "Presernova 1", "111"};
const TestContact kNovakB{"Novak Ana", "Celje", "Stanetova 9", "222"};

TEST(EditScreen, OneMatchShowsTheChangeMenuUnderItsRowWithoutAskingForANumber) {
  const RunResult run = RunWith({kHorvat, kNovakA}, "5Novak Ana\r69y");
  EXPECT_EQ(run.exit_status, 0);
  // The single row stays in view: no frame is drawn between it and the change menu.
  const std::vector<std::string> lines =
      Between(run.trace, TextLine(5, 75, kRowField, "Novak Ana"), kChangeMenuTitle);
  EXPECT_EQ(CountTextLines(lines, "Peoplex v2.0"), 0);
  EXPECT_EQ(CountTextLines(run.trace, "Which one ? (tel. number)"), 0);
  EXPECT_TRUE(ContainsInOrder(run.trace, {kChangeMenuTitle, Menu(180, "1...Name"), Menu(210, "2...City"),
                                          Menu(240, "3...Address"), Menu(270, "4...Tel. number"),
                                          Menu(300, "5...Delete"), Menu(330, "6...Return to main menu")}));
  EXPECT_EQ(KeysRead(run.trace), (std::vector<int>{'5', '6', '9', 'y'}));
  EXPECT_EQ(DecodeDataFile(run.data_file), (std::vector<TestContact>{kHorvat, kNovakA}));
}

TEST(EditScreen, ChoosingAmongEqualNamesByNumber) {
  struct Case {
    const char* what;
    std::string tel;
    TestContact chosen;  // its city is retyped to "Kranj"
  };
  const TestContact twin{"Novak Ana", "Koper", "Obala 4", "111"};
  const Case cases[] = {
      {"the second of two by its number", "222", kNovakB},
      {"the first of two by its number", "111", kNovakA},
      {"a number that belongs to a contact of another name", "333", kHorvat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = RunWith({kHorvat, kNovakA, kNovakB}, "5Novak Ana\r" + c.tel + "\r2Kranj\r69y");
    EXPECT_EQ(run.exit_status, 0);
    std::vector<std::string> shown = {TextLine(5, 75, kRowField, "Novak Ana"),
                                      TextLine(5, 90, kRowField, "Novak Ana"), kWhichOne, "cursor 38 25"};
    for (const std::string& line : SelectedRow(c.chosen)) shown.push_back(line);
    shown.push_back(kChangeMenuTitle);
    EXPECT_TRUE(ContainsInOrder(run.trace, shown));
    std::vector<TestContact> after = {kHorvat, kNovakA, kNovakB};
    for (TestContact& contact : after) {
      if (contact == c.chosen) contact.city = "Kranj";
    }
    EXPECT_EQ(DecodeDataFile(run.data_file), after);
  }
  // Two of the name with the same number: the one at the lower position is changed.
  const RunResult run = RunWith({kNovakA, twin}, "5Novak Ana\r111\r2Kranj\r69y");
  TestContact changed = kNovakA;
  changed.city = "Kranj";
  EXPECT_EQ(DecodeDataFile(run.data_file), (std::vector<TestContact>{changed, twin}));
}

TEST(EditScreen, NumberMatchingNobodyChangesNothingAndReturnsToTheMainMenu) {
  const RunResult run = RunWith({kNovakA, kNovakB}, "5Novak Ana\r999\r\r9y");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_TRUE(ContainsInOrder(
      run.trace, {kWhichOne, kFrameTitle, CentredLine(200, kDataColour, 2, "999"),
                  CentredLine(250, kWarningColour, 2, "No such number !"), kReturnLine, kMainMenuFirstLine}));
  EXPECT_EQ(CountTextLines(run.trace, "What would you like to change ?"), 0);
  EXPECT_EQ(KeysRead(run.trace), (std::vector<int>{'5', '9', 'y'}));
  EXPECT_EQ(DecodeDataFile(run.data_file), (std::vector<TestContact>{kNovakA, kNovakB}));
}

TEST(EditScreen, NameNotFoundLeavesTheKeyForTheMainMenu) {
  const RunResult run = RunWith({kNovakA}, "5novak ana\r9y");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_TRUE(ContainsInOrder(
      run.trace, {CentredLine(200, kDataColour, 3, "novak ana"),
                  CentredLine(250, kWarningColour, 3, "not found !"), kReturnLine, kMainMenuFirstLine}));
  // The "9" ended the wait without being taken there, so the main menu read it.
  EXPECT_EQ(KeysRead(run.trace), (std::vector<int>{'5', '9', 'y'}));
  EXPECT_EQ(DecodeDataFile(run.data_file), (std::vector<TestContact>{kNovakA}));
}

TEST(EditScreen, RetypingAFieldReplacesItInTheTableWithoutSorting) {
  struct Case {
    char key;
    const char* prompt;
    std::string typed;
    TestContact after;
  };
  const Case cases[] = {
      {'1',
       "Enter NEW Surname & Firstname !",
       "Zupan Eva",
       {"Zupan Eva", "Ljubljana", "Presernova 1", "111"}},
      {'2', "Enter NEW city !", "Kranj", {"Novak Ana", "Kranj", "Presernova 1", "111"}},
      {'2', "Enter NEW city !", "", {"Novak Ana", "", "Presernova 1", "111"}},
      {'3',
       "Enter NEW address !",
       "Cankarjeva ulica 123456789012345678901234567890",
       {"Novak Ana", "Ljubljana", "Cankarjeva ulica 123456789012345678", "111"}},
      {'4',
       "Enter NEW tel. number !",
       "+386 1 234 5678",
       {"Novak Ana", "Ljubljana", "Presernova 1", "+386 1 234 5678"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prompt + (" typed \"" + c.typed + "\""));
    // Quit saves the table as it stands: a renamed contact that now sorts last stays first.
    const RunResult run = RunWith({kNovakA, {"Potocnik Jure", "Koper", "Obala 4", "444"}},
                                  std::string("5Novak Ana\r") + c.key + c.typed + "\r69y");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_TRUE(ContainsInOrder(run.trace, {CentredLine(100, kDataColour, 1, c.prompt), "cursor 34 14",
                                            kNoInputColourLine, kFrameTitle, kFrameTitle}));
    EXPECT_TRUE(ContainsInOrder(run.trace, SelectedRow(c.after)));
    EXPECT_EQ(CountTextLines(run.trace, "What would you like to change ?"), 2);
    EXPECT_EQ(DecodeDataFile(run.data_file),
              (std::vector<TestContact>{c.after, {"Potocnik Jure", "Koper", "Obala 4", "444"}}));
  }
}

TEST(EditScreen, TheAnswerToTheDeleteQuestionDecidesWhereTheScreenGoes) {
  struct Case {
    const char* answer;
    int change_menus;  // how often the change menu is drawn
  };
  // Below "5" brings the change menu back (and "1" is not acted on); "5" and above end the screen.
  const Case cases[] = {
      {"n", 1}, {"N", 1}, {"5", 1}, {"\r", 2}, {"1", 2}, {"0", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("answer ") + Quoted(c.answer));
    const std::string keys =
        std::string("5Novak Ana\r5") + c.answer + (c.change_menus == 2 ? "6" : "") + "9y";
    const RunResult run = RunWith({kHorvat, kNovakA}, keys);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(CountLinesStartingWith(run.trace, CentredLine(100, kDataColour, 1, "Are you sure ? (y/n)")), 1);
    EXPECT_EQ(CountTextLines(run.trace, "What would you like to change ?"), c.change_menus);
    EXPECT_EQ(CountTextLines(run.trace, "Enter NEW Surname & Firstname !"), 0);
    EXPECT_EQ(DecodeDataFile(run.data_file), (std::vector<TestContact>{kHorvat, kNovakA}));
  }
}

TEST(EditScreen, ConfirmedDeletionRewritesTheFileAtOnce) {
  struct Case {
    const char* what;
    std::vector<TestContact> before;
    std::string keys;
    std::vector<TestContact> after;
  };
  const Case cases[] = {
      {"one of three, the last fills its place, then the sort",
       {kHorvat, kNovakA, {"Zupan Eva", "Kranj", "Trg 1", "555"}},
       "5Horvat Ivo\r5y",
       {kNovakA, {"Zupan Eva", "Kranj", "Trg 1", "555"}}},
      {"with capital Y, chosen by number",
       {kHorvat, kNovakA, kNovakB},
       "5Novak Ana\r111\r5Y",
       {kHorvat, kNovakB}},
      {"the only contact", {kNovakA}, "5Novak Ana\r5y", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The run ends with Ctrl-Break, which saves nothing: the file shows the deletion's own save.
    const RunResult run = RunWith(c.before, c.keys);
    EXPECT_EQ(run.exit_status, 255);
    EXPECT_TRUE(run.data_file_exists);
    EXPECT_EQ(run.data_file.size(), 104 * c.after.size());
    EXPECT_EQ(DecodeDataFile(run.data_file), c.after);
    // Straight back to the main menu: the deleted contact is not shown again.
    const std::vector<std::string> after_answer = LinesAfterKey(run.trace, 3);
    EXPECT_EQ(CountTextLines(after_answer, "What would you like to change ?"), 0);
    EXPECT_EQ(CountTextLines(after_answer, "1.....Add data"), 1);
  }
}

TEST(EditScreen, KeysBelowFiveBringTheChangeMenuBackAndAllOthersEndTheScreen) {
  struct Case {
    const char* key;
    bool menu_again;
  };
  // Compared as unsigned codes: a code page 437 letter (0x81) lies above "5", not below it.
  const Case cases[] = {{"\x1b", true}, {" ", true},  {"0", true},    {"\r", true},
                        {"6", false},   {"a", false}, {"\x81", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("key ") + Quoted(c.key));
    const RunResult run =
        RunWith({kNovakA}, std::string("5Novak Ana\r") + c.key + (c.menu_again ? "6" : "") + "9y");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(CountTextLines(run.trace, "What would you like to change ?"), c.menu_again ? 2 : 1);
    EXPECT_EQ(CountTextLines(LinesAfterKey(run.trace, c.menu_again ? 3 : 2), "1.....Add data"), 1);
    EXPECT_EQ(DecodeDataFile(run.data_file), (std::vector<TestContact>{kNovakA}));
  }
}

TEST(EditScreen, KeyWithoutACharacterAtTheChangeMenu) {
  // F1 arrives as 0 and 59: the 0 brings the change menu back, 59 lies above "5" and ends the screen.
  const RunResult run = RunWith({kNovakA}, "5Novak Ana\r{F1}9y");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(KeysRead(run.trace), (std::vector<int>{'5', 0, 59, '9', 'y'}));
  EXPECT_EQ(CountTextLines(run.trace, "What would you like to change ?"), 2);
  EXPECT_EQ(CountTextLines(LinesAfterKey(run.trace, 3), "1.....Add data"), 1);
  EXPECT_EQ(DecodeDataFile(run.data_file), (std::vector<TestContact>{kNovakA}));
}

}  // namespace

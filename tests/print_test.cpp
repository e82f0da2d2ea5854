// Printing end to end: the print menu, the exact bytes of both printouts, the not-ready screen, and
// printers that refuse at once or half-way, judged by the printer output, trace, data file and status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace {

const std::string kBackToPrintMenu = CentredLine(460, kWarningColour, 2, "Press ENTER for print menu !");

RunOptions Options(const std::vector<TestContact>& contacts, const std::string& keys) {
  RunOptions options;
  options.data_file = DataFileOf(contacts);
  options.keys = keys;
  return options;
}

const TestContact kFull{std::string(28, 'N'), std::string(22, 'C'), std::string(35, 'A'),
                        std::string(15, '9')};
const TestContact kNameOnly{"Oblak Jan", "", "", ""};
const TestContact kHorvat{"Horvat Ivo", "Maribor", "Glavni trg 2", "333"};
const TestContact kNovakA{"Novak Ana", "Ljubljana", "Presernova 1", "111"};
const TestContact kNovakB{"Novak Ana", "Celje", "Stanetova 9", "222"};

TEST(PrintMenu, IsDrawnBeforeEveryKeyAndOnlyThreeLeavesIt) {
  // "x" and both halves of F1 do nothing; each redraws the menu.
  const RunResult run = RunPeoplex(Options({kHorvat}, "7x{F1}39y"));
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(KeysRead(run.trace), (std::vector<int>{'7', 'x', 0, 59, '3', '9', 'y'}));
  EXPECT_EQ(CountTextLines(run.trace, "1.....Print all"), 4);
  EXPECT_EQ(CountTextLines(run.trace, "2.....Print one person"), 4);
  const std::vector<std::string> menu = LinesAfterKey(run.trace, 1);
  EXPECT_EQ(CountTextLines(menu, "Peoplex v2.0"), 1);
  for (const auto& [y, text] : std::vector<std::pair<int, std::string>>{
           {180, "1.....Print all"}, {210, "2.....Print one person"}, {240, "3.....Return to main menu"}}) {
    EXPECT_EQ(CountLinesStartingWith(menu, CentredLine(y, kDataColour, 2, text)), 1) << text;
  }
  EXPECT_EQ(CountTextLines(LinesAfterKey(run.trace, 5), "1.....Add data"), 1);
  EXPECT_EQ(run.printer, "");
}

TEST(PrintAll, SendsTheExactBytesInTableOrder) {
  struct Case {
    const char* what;
    std::vector<TestContact> contacts;  // in name order, so the table holds them in this order
  };
  const Case cases[] = {
      {"an empty table: the empty line and the separator", {}},
      {"full-length fields and empty fields", {kFull, kNameOnly}},
      {"two of one name", {kHorvat, kNovakA, kNovakB}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = RunPeoplex(Options(c.contacts, "7139y"));
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.printer, Printout(c.contacts));
    // Straight back to the print menu, without a message.
    const std::vector<std::string> after = LinesAfterKey(run.trace, 2);
    EXPECT_EQ(CountTextLines(after, "Peoplex v2.0"), 1);
    EXPECT_EQ(CountTextLines(after, "1.....Print all"), 1);
  }
  // The table is printed as it stands, not sorted first: a contact added in this run comes last.
  const TestContact abel{"Abel Ema", "Bled", "Cesta 1", "777"};
  const RunResult run = RunPeoplex(Options({kHorvat}, "1Abel Ema\rBled\rCesta 1\r777\r7139y"));
  EXPECT_EQ(run.printer, Printout({kHorvat, abel}));
}

TEST(PrintOnePerson, PrintsEveryContactOfTheNameAfterOneSeparator) {
  const RunResult run = RunPeoplex(Options({kHorvat, kNovakA, kNovakB}, "72Novak Ana\r39y"));
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.printer, Printout({kNovakA, kNovakB}));
  EXPECT_EQ(CountLinesStartingWith(run.trace, CentredLine(150, kDataColour, 2, "Enter surname & name !")), 1);
  EXPECT_EQ(CountLinesStartingWith(run.trace, "cursor 34 14"), 1);
}

TEST(PrintOnePerson, NameNotInTheTableSendsNothing) {
  struct Case {
    std::vector<TestContact> contacts;
    std::string typed;
  };
  const Case cases[] = {
      {{kHorvat, kNovakA}, "Kos Pia"},
      {{kHorvat, kNovakA}, "novak ana"},
      {{kHorvat, kNovakA}, "Novak Ana "},
      {{kHorvat, kNovakA}, ""},
      {{}, "Novak Ana"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("typed " + Quoted(c.typed));
    const RunResult run = RunPeoplex(Options(c.contacts, "72" + c.typed + "\r\r39y"));
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.printer, "");
    EXPECT_EQ(CountLinesStartingWith(run.trace, "printer write"), 0);
    const std::vector<std::string> shown = LinesAfterKey(run.trace, 2);
    EXPECT_EQ(CountLinesStartingWith(shown, CentredLine(200, kDataColour, 2, c.typed)), 1);
    EXPECT_EQ(CountLinesStartingWith(shown, CentredLine(250, kWarningColour, 2, "Not found !")), 1);
    EXPECT_EQ(CountLinesStartingWith(shown, kBackToPrintMenu), 1);
    EXPECT_EQ(CountTextLines(shown, "1.....Print all"), 1);  // back at the print menu after Enter
  }
}

TEST(Printer, NotReadyShowsTheWarningAndSendsNothing) {
  struct Case {
    const char* what;
    std::string printer_path;
    std::string keys;
  };
  const Case cases[] = {
      {"print all, channel not opened", "missing-folder/printer.txt", "71\r39y"},
      {"print one person, channel not opened", "missing-folder/printer.txt", "72Novak Ana\r\r39y"},
      {"print all, device refusing at once", "/dev/full", "71\r39y"},
      {"print one person, device refusing at once", "/dev/full", "72Novak Ana\r\r39y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunOptions options = Options({kNovakA}, c.keys);
    options.printer_path = c.printer_path;
    const RunResult run = RunPeoplex(options);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(CountLinesStartingWith(run.trace, "printer write"), 0);
    const std::vector<std::string> warning = LinesFrom(run.trace, kPrinterNotReadyLine);
    EXPECT_EQ(CountLinesStartingWith(warning, kBackToPrintMenu), 1);
    EXPECT_EQ(CountTextLines(run.trace, "Printer is not ready !!!"), 1);
    // After Enter the print menu is back, and "3" leads to the main menu.
    EXPECT_EQ(CountTextLines(run.trace, "1.....Print all"), 2);
    EXPECT_EQ(DecodeDataFile(run.data_file), (std::vector<TestContact>{kNovakA}));
  }
}

TEST(PrintAll, PrinterFailingHalfWayStopsTheProgramAfterSavingTheTable) {
  // The limit lets the data file be saved (208 bytes) but cuts the printout inside the second block.
  constexpr long kLimitBytes = 300;
  const TestContact added{"Zupan Eva", "Kranj", "Trg 1", "555"};
  RunOptions options = Options({kFull}, "1Zupan Eva\rKranj\rTrg 1\r555\r71");
  options.file_size_limit_bytes = kLimitBytes;
  const RunResult run = RunPeoplex(options);
  EXPECT_EQ(run.exit_status, 162);
  EXPECT_TRUE(ReportsRuntimeError(run.out, 162)) << run.out;
  EXPECT_EQ(run.printer, Printout({kFull, added}).substr(0, kLimitBytes));
  EXPECT_EQ(DecodeDataFile(run.data_file), (std::vector<TestContact>{kFull, added}));
  EXPECT_EQ(CountTextLines(run.trace, "Printer is not ready !!!"), 0);
}

TEST(PrintOnePerson, PrinterFailingHalfWayDropsTheRestSilently) {
  // The limit lets the data file be saved (208 bytes) but cuts the printout inside the second block.
  constexpr long kLimitBytes = 300;
  const TestContact first{std::string(28, 'N'), std::string(22, 'C'), std::string(35, 'A'), "111"};
  const TestContact second{std::string(28, 'N'), "Kranj", "Trg 1", "222"};
  struct Case {
    const char* what;
    std::string after_printout;
    int exit_status;
    int not_ready_screens;
  };
  const Case cases[] = {
      // The next readiness test reads the pending code (its own write is skipped) and warns once.
      {"print all next", "1\r39y", 0, 1},
      // Nothing reads the code until the checked close at shutdown, after the save.
      {"quit next", "39y", 162, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunOptions options = Options({first, second}, "72" + first.name + "\r" + c.after_printout);
    options.file_size_limit_bytes = kLimitBytes;
    const RunResult run = RunPeoplex(options);
    EXPECT_EQ(run.exit_status, c.exit_status);
    EXPECT_EQ(run.printer, Printout({first, second}).substr(0, kLimitBytes));
    EXPECT_EQ(CountLinesStartingWith(run.trace, "printer refused"), 1);
    // No message after the printout: the print menu comes straight back.
    const std::vector<std::string> after = LinesAfterKey(run.trace, 2);
    EXPECT_EQ(CountTextLines(after, "1.....Print all"), 1);
    EXPECT_EQ(CountTextLines(after, "Printer is not ready !!!"), 0);
    EXPECT_EQ(CountTextLines(run.trace, "Printer is not ready !!!"), c.not_ready_screens);
    EXPECT_EQ(ReportsRuntimeError(run.out, 162), c.exit_status == 162) << run.out;
    EXPECT_EQ(DecodeDataFile(run.data_file), (std::vector<TestContact>{first, second}));
  }
}

}  // namespace

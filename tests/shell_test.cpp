// The program shell end to end: start-up, the main menu and its keys, Quit, shutdown, and every way
// the program ends early. Runs the built program headless; the screens behind keys 1-7 are tested
// elsewhere, here they only bring data in.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/sample_session.h"

namespace {

const std::string kAnswerPrompt = CentredLine(150, kDataColour, 2, "Are you sure ? (y/n)");

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::string> Tail(const std::vector<std::string>& lines, size_t n) {
  return {lines.end() - static_cast<std::ptrdiff_t>(std::min(n, lines.size())), lines.end()};
}

const TestContact kCvet = {"Kos Cvetka", "Celje", "Ulica 3", "03 456 789"};

// Zupan before Novak: loading reverses the file and the start-up sort restores name order, so a
// saved copy of this file is always different from it.
std::string UnsortedFile() { return DataFileOf({kBor, kAna}); }

// What a run's folder holds at its end, sorted.
const std::vector<std::string> kRunFolderEntries = {"EGAVGA.BGI",  "LITT.CHR",   "TRIP.CHR",   "peoplex.dat",
                                                    "printer.txt", "stderr.txt", "stdout.txt", "trace.txt"};

const std::regex kRuntimeErrorLine(kRuntimeErrorReport);

TEST(ShellStartup, DrawsTheFrameAndTheMainMenuBeforeTheFirstKey) {
  RunOptions options;
  options.data_file = "";
  options.keys = "9y";
  const RunResult run = RunPeoplex(options);
  const std::vector<std::string> expected =
      Concat({"printer open " + Quoted(run.folder + "/printer.txt"), "cleartext", "init 0", "clear"},
             MainMenuLines());
  EXPECT_EQ(LinesAfterKey(run.trace, 0), expected);
  EXPECT_EQ(run.exit_status, 0);
}

// Every key that is not a menu choice is read and ignored: no trace line between it and the next.
TEST(ShellMainMenu, OtherKeysDoNothing) {
  struct Case {
    const char* keys;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {"8", {'8'}},    {"0", {'0'}},      {"a", {'a'}},         {" ", {' '}},        {"\r", {13}},
      {"{Esc}", {27}}, {"{F1}", {0, 59}}, {"{Alt-X}", {0, 45}}, {"{Down}", {0, 80}}, {"\xe9", {0xe9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    RunOptions options;
    options.data_file = UnsortedFile();
    options.keys = std::string(c.keys) + "9y";
    const RunResult run = RunPeoplex(options);
    std::vector<int> expected_keys = c.codes;
    expected_keys.insert(expected_keys.end(), {'9', 'y'});
    EXPECT_EQ(KeysRead(run.trace), expected_keys);
    for (size_t k = 1; k <= c.codes.size(); ++k)
      EXPECT_EQ(LinesAfterKey(run.trace, static_cast<int>(k)), std::vector<std::string>{});
    EXPECT_EQ(run.exit_status, 0);
  }
}

// Any answer but y or Y redraws the main menu and goes on; the table is not saved.
TEST(ShellQuitConfirmation, OtherAnswersGoBackToTheMenu) {
  for (const char* answer : {"n", "N", "x", "9", "\r", "{Esc}", "{F1}"}) {
    SCOPED_TRACE(answer);
    RunOptions options;
    options.data_file = UnsortedFile();
    options.keys = std::string("9") + answer + "8";
    const RunResult run = RunPeoplex(options);
    EXPECT_EQ(LinesAfterKey(run.trace, 1), Concat(FrameLines(), {kAnswerPrompt}));
    EXPECT_EQ(LinesAfterKey(run.trace, 2), MainMenuLines());
    // The input ends here: Ctrl-Break, which saves nothing.
    EXPECT_EQ(run.exit_status, 255);
    EXPECT_EQ(run.data_file, UnsortedFile());
  }
}

TEST(ShellQuitConfirmation, YesSavesAndEndsWithTheClosingLine) {
  for (const char* answer : {"y", "Y"}) {
    SCOPED_TRACE(answer);
    RunOptions options;
    options.data_file = UnsortedFile();
    options.keys = std::string("9") + answer;
    const RunResult run = RunPeoplex(options);
    EXPECT_EQ(LinesAfterKey(run.trace, 2),
              Concat(MainMenuLines(), {"closegraph", TextColourLine(kInputColour),
                                       WriteLineLine(kInputColour, kClosingLine), "halt 0"}));
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, kClosingLine + "\r\n");
    EXPECT_EQ(DecodeDataFile(run.data_file), (std::vector<TestContact>{kAna, kBor}));
  }
}

TEST(ShellQuitConfirmation, NoThenYesStillSaves) {
  RunOptions options;
  options.data_file = UnsortedFile();
  options.keys = "9n89Y";
  const RunResult run = RunPeoplex(options);
  EXPECT_EQ(KeysRead(run.trace), (std::vector<int>{'9', 'n', '8', '9', 'Y'}));
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(DecodeDataFile(run.data_file), (std::vector<TestContact>{kAna, kBor}));
}

// Ctrl-Break ends the program at once with 255 and saves nothing, wherever it comes.
TEST(ShellCtrlBreak, EndsWith255AndSavesNothing) {
  for (const char* keys : {"", "{Break}", "8{Break}9y", "9{Break}", "1Kos\r{Break}"}) {
    SCOPED_TRACE(keys);
    RunOptions options;
    options.data_file = UnsortedFile();
    options.keys = keys;
    const RunResult run = RunPeoplex(options);
    EXPECT_EQ(run.exit_status, 255);
    EXPECT_EQ(run.data_file, UnsortedFile());
    EXPECT_EQ(Tail(run.trace, 1), std::vector<std::string>{"halt 255"});
  }
}

TEST(ShellMissingDataFile, NoticeThenAnEmptyTableThenAnEmptyFile) {
  RunOptions options;
  options.keys = "\r9y";
  const RunResult run = RunPeoplex(options);
  const std::vector<std::string> notice =
      Concat(Concat({"printer open " + Quoted(run.folder + "/printer.txt"), "cleartext", "init 0", "clear"},
                    FrameLines()),
             {CentredLine(200, kDataColour, 2, "File 'peoplex.dat' not found !"),
              CentredLine(230, kDataColour, 2, "I have created the new one"), kReturnLine});
  ASSERT_GE(run.trace.size(), notice.size() + 1);
  EXPECT_EQ(std::vector<std::string>(run.trace.begin(),
                                     run.trace.begin() + static_cast<std::ptrdiff_t>(notice.size())),
            notice);
  EXPECT_EQ(run.trace[notice.size()].rfind("readline ", 0), 0u) << run.trace[notice.size()];
  EXPECT_EQ(LinesAfterKey(run.trace, 0).back(), MainMenuLines().back());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_TRUE(run.data_file_exists);
  EXPECT_EQ(run.data_file, "");
}

TEST(ShellMissingDataFile, FileIsCreatedBeforeTheWait) {
  RunOptions options;
  options.keys = "";
  const RunResult run = RunPeoplex(options);
  EXPECT_EQ(run.exit_status, 255);
  EXPECT_TRUE(run.data_file_exists);
  EXPECT_EQ(run.data_file, "");
}

// When the folder refuses the new file, the notice still shows; the Create's failure stays pending
// and the file count reports "file not open", also when the notice is ended by a quit request.
TEST(ShellMissingDataFile, CreateThatFailsIsReportedAfterTheNotice) {
  for (const bool quit_request : {false, true}) {
    SCOPED_TRACE(quit_request ? "quit request at the notice" : "Enter at the notice");
    RunOptions options;
    options.run_as_nobody = true;
    if (quit_request) {
      options.signal = SignalWhen{"Press ENTER to return to main menu !", 1, SIGTERM};
    } else {
      options.keys = "\r";
    }
    const RunResult run = RunPeoplex(options);
    EXPECT_EQ(CountTextLines(run.trace, "File 'peoplex.dat' not found !"), 1);
    EXPECT_EQ(CountTextLines(run.trace, "9.....Quit"), 0);
    EXPECT_EQ(run.exit_status, 103);
    std::smatch match;
    EXPECT_TRUE(std::regex_match(run.out, match, kRuntimeErrorLine)) << run.out;
    EXPECT_EQ(match[1], "103");
    EXPECT_FALSE(run.data_file_exists);
  }
}

// A data file the program may not open for writing is never emptied or replaced: a screen says
// so, then the program stops with the open's code.
TEST(ShellUnopenableDataFile, IsLeftUntouchedAndTheOpensCodeReported) {
  struct Case {
    const char* name;
    bool directory;
  };
  for (const Case& c : {Case{"read-only for the user", false}, Case{"a directory", true}}) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.keys = "\r";
    if (c.directory) {
      options.prepare = [](const std::string& folder) {
        ASSERT_EQ(mkdir((folder + "/peoplex.dat").c_str(), 0755), 0);
      };
    } else {
      options.data_file = UnsortedFile();
      options.run_as_nobody = true;
    }
    const RunResult run = RunPeoplex(options);
    EXPECT_EQ(CountTextLines(run.trace, "File 'peoplex.dat' cannot be opened !"), 1);
    EXPECT_EQ(CountTextLines(run.trace, "Nothing has been changed"), 1);
    EXPECT_EQ(CountTextLines(run.trace, "Press ENTER to end the program !"), 1);
    EXPECT_EQ(CountTextLines(run.trace, "File 'peoplex.dat' not found !"), 0);
    EXPECT_EQ(CountTextLines(run.trace, "9.....Quit"), 0);
    EXPECT_EQ(run.exit_status, 5);
    std::smatch match;
    EXPECT_TRUE(std::regex_match(run.out, match, kRuntimeErrorLine)) << run.out;
    EXPECT_EQ(match[1], "005");
    if (c.directory) {
      EXPECT_TRUE(std::filesystem::is_directory(run.folder + "/peoplex.dat"));
      EXPECT_TRUE(std::filesystem::is_empty(run.folder + "/peoplex.dat"));
    } else {
      EXPECT_EQ(run.data_file, UnsortedFile());
    }
    EXPECT_EQ(FolderEntries(run.folder), kRunFolderEntries);
  }
}

// The table keeps at most 300 persons; a longer file is refused and left byte for byte as it was.
TEST(ShellRecordCount, UpTo300LoadAndMoreAreRefused) {
  struct Case {
    int records;
    int extra_bytes;
    bool refused;
  };
  for (const Case& c :
       {Case{300, 0, false}, Case{300, 103, false}, Case{301, 0, true}, Case{1000, 50, true}}) {
    SCOPED_TRACE(std::to_string(c.records) + " records and " + std::to_string(c.extra_bytes) + " bytes");
    RunOptions options;
    const std::string file = ManyRecords(c.records) + std::string(static_cast<size_t>(c.extra_bytes), 'x');
    options.data_file = file;
    options.keys = c.refused ? "\r" : "9y";
    const RunResult run = RunPeoplex(options);
    EXPECT_EQ(CountTextLines(run.trace, "File 'peoplex.dat' holds more than 300 persons !"),
              c.refused ? 1 : 0);
    if (c.refused) {
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_EQ(run.data_file, file);
      EXPECT_EQ(CountTextLines(run.trace, "9.....Quit"), 0);
      EXPECT_EQ(run.out,
                "Peoplex v2.0 - 'peoplex.dat' holds more than 300 persons, nothing has been changed !\r\n");
    } else {
      EXPECT_EQ(run.exit_status, 0);
      // Saved whole records only, in name order (the names were written in order).
      EXPECT_EQ(run.data_file, ManyRecords(c.records));
    }
  }
}

// Without a usable driver file graphics cannot start: two lines, then the library's own line at the
// first drawing request, status 1, and the data file is never opened or created.
TEST(ShellGraphicsFailure, TwoLinesThenTheLibraryLineAndStatus1) {
  struct Case {
    const char* name;
    bool missing;
    std::string bytes;
  };
  const Case cases[] = {
      {"missing", true, ""},
      {"empty", false, ""},
      {"garbage", false, std::string(200, '\x55')},
  };
  for (const Case& c : cases) {
    for (const bool with_data_file : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (with_data_file ? ", data file present" : ", no data file"));
      RunOptions options;
      if (c.missing) {
        options.missing_files = {"EGAVGA.BGI"};
      } else {
        options.replaced_files = {{"EGAVGA.BGI", c.bytes}};
      }
      if (with_data_file) options.data_file = UnsortedFile();
      options.keys = "9y";
      const RunResult run = RunPeoplex(options);
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_EQ(run.out,
                "Graphics initialization error !!!\r\nProgram terminated !!!\r\n"
                "BGI Error: Graphics not initialized (use InitGraph)\r\n");
      // Blinking red is traced as colour 4 plus the blink flag 16.
      const std::vector<std::string> expected = {"cleartext", "textcolor 20",
                                                 "writeline 20 \"Graphics initialization error !!!\"",
                                                 "writeline 20 \"Program terminated !!!\"", "textcolor 0"};
      ASSERT_GE(run.trace.size(), 8u);
      EXPECT_EQ(run.trace[1], expected[0]);
      EXPECT_EQ(run.trace[2].rfind("init ", 0), 0u);
      EXPECT_NE(run.trace[2], "init 0");
      EXPECT_EQ(std::vector<std::string>(run.trace.begin() + 3, run.trace.begin() + 7),
                std::vector<std::string>(expected.begin() + 1, expected.end()));
      EXPECT_EQ(Tail(run.trace, 1), std::vector<std::string>{"halt 1"});
      EXPECT_EQ(CountLinesStartingWith(run.trace, "key "), 0);
      EXPECT_EQ(run.data_file_exists, with_data_file);
      if (with_data_file) {
        EXPECT_EQ(run.data_file, UnsortedFile());
      }
    }
  }
}

// A save that fails stays pending and stops the checked close at shutdown; the old file survives.
TEST(ShellPendingSaveFailure, ReportedAtShutdownWithTheOldFileIntact) {
  RunOptions options;
  options.data_file = UnsortedFile();
  options.file_size_limit_bytes = 150;  // the new file needs 208 bytes
  options.keys = "9y";
  const RunResult run = RunPeoplex(options);
  EXPECT_EQ(run.exit_status, 101);
  std::smatch match;
  ASSERT_TRUE(std::regex_match(run.out, match, kRuntimeErrorLine)) << run.out;
  EXPECT_EQ(match[1], "101");
  EXPECT_EQ(run.data_file, UnsortedFile());
  EXPECT_EQ(CountLinesStartingWith(run.trace, "closegraph"), 0);
  EXPECT_EQ(CountLinesStartingWith(run.trace, "writeline"), 0);
  EXPECT_EQ(Tail(run.trace, 1), std::vector<std::string>{"halt 101"});
  EXPECT_EQ(FolderEntries(run.folder), kRunFolderEntries);
}

// A quit request from the platform (window closed, SIGTERM, SIGHUP) ends the program as a confirmed
// Quit does, dropping only the contact the add form was still typing. SIGINT is Ctrl-Break.
TEST(ShellQuitRequest, SavesLikeAConfirmedQuit) {
  struct Case {
    const char* name;
    std::string keys;
    const char* wait_for;
    int occurrences;
    int signal_number;
    int exit_status;
    std::vector<TestContact> saved;
  };
  const Case cases[] = {
      {"at the main menu after adding", kAddBor, "9.....Quit", 2, SIGTERM, 0, {kAna, kBor}},
      {"hang-up at the main menu", kAddBor, "9.....Quit", 2, SIGHUP, 0, {kAna, kBor}},
      {"while the add form types the name", "1Zupan", "Surname & name", 1, SIGTERM, 0, {kAna}},
      {"while the add form types the number",
       "1Zupan Bor\rMaribor\rGlavni trg 2\r02",
       "Tel. number",
       1,
       SIGTERM,
       0,
       {kAna}},
      {"at the quit question", "9", "Are you sure", 1, SIGTERM, 0, {kAna}},
      // The result screen waits for a pending key without taking it, the listing for a line.
      {"at a search result", kAddBor + "2Zupan Bor\r", "Press ENTER to return", 1, SIGTERM, 0, {kAna, kBor}},
      {"at the last list page", kAddBor + "6", "Press ENTER to return", 1, SIGTERM, 0, {kAna, kBor}},
      {"at the duplicate notice",
       "1Novak Ana\rLjubljana\rPresernova 1\r01 234 567\r",
       "already exists",
       1,
       SIGTERM,
       0,
       {kAna}},
      {"Ctrl-Break by signal", kAddBor, "9.....Quit", 2, SIGINT, 255, {kAna}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.data_file = Record(kAna);
    options.keys = c.keys;
    options.signal = SignalWhen{c.wait_for, c.occurrences, c.signal_number};
    const RunResult run = RunPeoplex(options);
    EXPECT_EQ(run.exit_status, c.exit_status);
    EXPECT_EQ(DecodeDataFile(run.data_file), c.saved);
    if (c.exit_status == 0) {
      EXPECT_EQ(run.out, kClosingLine + "\r\n");
    }
  }
}

TEST(ShellQuitRequest, DuringTheMissingFileNoticeLeavesAnEmptyFile) {
  RunOptions options;
  options.signal = SignalWhen{"Press ENTER to return to main menu !", 1, SIGTERM};
  const RunResult run = RunPeoplex(options);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_TRUE(run.data_file_exists);
  EXPECT_EQ(run.data_file, "");
}

TEST(ShellQuitRequest, DuringARefusalEndsAsTheRefusalDoes) {
  RunOptions options;
  const std::string file = ManyRecords(301);
  options.data_file = file;
  options.signal = SignalWhen{"holds more than 300 persons !", 1, SIGTERM};
  const RunResult run = RunPeoplex(options);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.data_file, file);
}

}  // namespace

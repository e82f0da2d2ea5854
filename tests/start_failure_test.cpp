// Every start that fails, and every runtime-error report, tells the person at the terminal why in
// one line on standard error, beside the program's own lines on standard output, which stay as
// they are, as does the exit status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "tests/support/program_run.h"
#include "tests/support/sample_session.h"

namespace {

// Runs Peoplex once per row of a table of failing or impaired runs and compares the exit status,
// the whole of standard output and chosen pieces of standard error with what the row expects.
// Window and Headless build the two kinds of run options, and a block may then remove files,
// replace them or limit the run. The loop at the end fills the run's folder into the expected text
// only after the run, because the folder comes back with the result.
const std::string kGraphicsFailureOut =
    "Graphics initialization error !!!\r\nProgram terminated !!!\r\nBGI Error: Graphics not initialized (use "
    "InitGraph)\r\n";

// The rows below fill this by position, so a field added or moved here has to be added or moved in
// each push_back too.
struct Case {
  const char* cause;
  RunOptions options;
  int exit_status;
  // The whole of standard output: exact text, or a pattern when it starts with "regex:".
  std::string out;
  // What standard error must hold; "{folder}" stands for the run's folder.
  std::vector<std::string> err_lines;
};

// The empty PEOPLEX_VIDEO goes in front, so a row that names its own value, such as "Headless",
// has it later in the list than this one.
RunOptions Window(std::vector<std::pair<std::string, std::string>> env) {
  RunOptions options;
  env.insert(env.begin(), {"PEOPLEX_VIDEO", ""});
  options.extra_env = env;
  return options;
}

RunOptions Headless(std::string keys) {
  RunOptions options;
  options.keys = std::move(keys);
  return options;
}

// Each pass searches again from the start of the text, so the loop ends only if the folder's name
// does not itself contain the marker.
std::string Replace(std::string text, const std::string& folder) {
  const std::string marker = "{folder}";
  for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker))
    text.replace(at, marker.size(), folder);
  return text;
}

TEST(StartFailure, EachCauseIsNamedOnStandardErrorAndNothingElseChanges) {
  std::vector<Case> cases;
  cases.push_back({"no display",
                   Window({}),
                   1,
                   kGraphicsFailureOut,
                   {"peoplex: cannot start graphics: no display: set DISPLAY, or PEOPLEX_VIDEO=headless for "
                    "scripts\n"}});
  // This row counts on no display server answering at :97. The expected text stops after the
  // colon, so the reason that follows may vary.
  cases.push_back({"the window system refuses",
                   Window({{"DISPLAY", ":97"}}),
                   1,
                   kGraphicsFailureOut,
                   {"peoplex: cannot start graphics: the window system refused: "}});
  // The capital H matters: the value is compared exactly, so the start goes on to look for a
  // display and fails there too, which gives two messages.
  cases.push_back({"unknown PEOPLEX_VIDEO",
                   Window({{"PEOPLEX_VIDEO", "Headless"}}),
                   1,
                   kGraphicsFailureOut,
                   {"peoplex: PEOPLEX_VIDEO=Headless is not known: it takes \"headless\"",
                    "peoplex: cannot start graphics: no display"}});
  {
    RunOptions options = Headless("\r9y");
    options.missing_files = {"EGAVGA.BGI"};
    cases.push_back(
        {"driver missing",
         options,
         1,
         kGraphicsFailureOut,
         {"peoplex: cannot start graphics: the display driver {folder}/EGAVGA.BGI is missing; start "
          "Peoplex in a folder that holds it"}});
  }
  {
    RunOptions options = Headless("\r9y");
    options.replaced_files = {{"EGAVGA.BGI", "not a driver"}};
    cases.push_back({"driver damaged",
                     options,
                     1,
                     kGraphicsFailureOut,
                     {"peoplex: cannot start graphics: the display driver {folder}/EGAVGA.BGI is damaged"}});
  }
  {
    // One font is absent and the other has unusable content, so both messages are checked in one
    // run that still ends with status 0.
    RunOptions options = Headless("\r9y");
    options.missing_files = {"TRIP.CHR"};
    options.replaced_files = {{"LITT.CHR", "PXSTROKE"}};
    cases.push_back(
        {"fonts missing and damaged: the start goes on",
         options,
         0,
         "Peoplex v2.0 - goodbye !\r\n",
         {"peoplex: the font {folder}/TRIP.CHR is missing; the built-in 8 x 8 font stands in\n",
          "peoplex: the font {folder}/LITT.CHR is damaged; the built-in 8 x 8 font stands in\n"}});
  }
  {
    // Here the file exists and opening it is refused. The run gives up its privileges because
    // permission checks do not stop root. The exit status, 5, equals the runtime error number.
    RunOptions options = Headless("\r");
    options.data_file = Record("Novak Jan", "Praha", "Dlouha 5", "02 123");
    options.run_as_nobody = true;
    cases.push_back(
        {"peoplex.dat cannot be opened",
         options,
         5,
         "regex:" + kRuntimeErrorReport,
         {"peoplex: cannot open {folder}/peoplex.dat: Permission denied; nothing has been changed\n",
          "peoplex: runtime error 005: access denied ({folder}/peoplex.dat)\n"}});
  }
  {
    // No data file is given this time, so the same lack of permission shows up when the file is
    // created, with error 103 instead of 5.
    RunOptions options = Headless("\r");
    options.run_as_nobody = true;
    cases.push_back({"peoplex.dat cannot be created",
                     options,
                     103,
                     "regex:" + kRuntimeErrorReport,
                     {"peoplex: cannot create {folder}/peoplex.dat: Permission denied",
                      "peoplex: runtime error 103: file not open ({folder}/peoplex.dat)\n"}});
  }
  {
    // The readiness test and the separator fit under the limit; the first contact line does not.
    RunOptions options = Headless("71");
    // The limit has to stay between the output that must succeed and the first contact line; a
    // larger one would let the printing go through and the row would no longer fail.
    options.file_size_limit_bytes = 60;
    options.data_file = Record("Novak Jan", "Praha", "Dlouha 5", "02 123");
    cases.push_back({"a printer failing during Print all",
                     options,
                     162,
                     "regex:" + kRuntimeErrorReport,
                     {"peoplex: runtime error 162: general failure (the printer LPT1, bound to "
                      "{folder}/printer.txt)\n"}});
  }
  const std::string kTooManyOut =
      "Peoplex v2.0 - 'peoplex.dat' holds more than 300 persons, nothing has been changed !\r\n";
  {
    // 301 is the smallest count that is refused, one past the limit of 300.
    RunOptions options = Headless("\r");
    options.data_file = ManyRecords(301);
    cases.push_back({"more than 300 records",
                     options,
                     1,
                     kTooManyOut,
                     {"peoplex: {folder}/peoplex.dat holds 301 records, more than the 300 Peoplex can keep; "
                      "nothing has been changed\n"}});
  }
  {
    RunOptions options = Headless("\r");
    options.data_file = "";
    // truncate only resizes a file that exists, so peoplex.dat must be in place before this is
    // called. 64 MiB is 67108864 bytes, which is 645277 records of 104 bytes and 56 bytes over;
    // the expected count is therefore rounded down.
    options.prepare = [](const std::string& folder) {
      ASSERT_EQ(truncate((folder + "/peoplex.dat").c_str(), 64L << 20), 0);
    };
    cases.push_back({"a file of 64 MiB",
                     options,
                     1,
                     kTooManyOut,
                     {"peoplex: {folder}/peoplex.dat holds 645277 records, more than the 300 Peoplex can "
                      "keep; nothing has been changed\n"}});
  }
  {
    RunOptions options = Headless("9y");
    // 50 bytes are less than one record, so they cannot count as an eleventh.
    options.data_file = ManyRecords(10) + std::string(50, 'x');
    cases.push_back({"bytes past the last whole record: the start goes on",
                     options,
                     0,
                     "Peoplex v2.0 - goodbye !\r\n",
                     {"peoplex: {folder}/peoplex.dat ends with 50 bytes past its last whole record; they are "
                      "left out, and the next save drops them\n"}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    const RunResult run = RunPeoplex(c.options);
    EXPECT_EQ(run.exit_status, c.exit_status);
    // Searching backwards from position 0 is a test for the prefix. The six characters of "regex:"
    // are then cut off, and regex_match requires the pattern to cover the entire output.
    if (c.out.rfind("regex:", 0) == 0) {
      EXPECT_TRUE(std::regex_match(run.out, std::regex(c.out.substr(6)))) << run.out;
    } else {
      EXPECT_EQ(run.out, c.out);
    }
    // Each piece is only searched for, so other messages may stand around it and the order is not
    // checked. A piece ending in a newline also fixes where its message ends.
    for (const std::string& line : c.err_lines)
      EXPECT_NE(run.err.find(Replace(line, run.folder)), std::string::npos)
          << "wanted: " << line << "\ngot: " << run.err;
  }
}

}  // namespace

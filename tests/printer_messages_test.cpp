// What the printer channel tells stderr: for every refused printout what was tried and why, for
// every finished printout where it went, and the page margins a text queue's jobs carry. Queues
// are those of a private print scheduler; the screens are the ones the other printer tests check.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/print_server.h"
#include "tests/support/program_run.h"

namespace {

using printtest::DeviceBehaviour;
using printtest::PrintServer;

// Upper bound in milliseconds for each wait on the scheduler. Jobs are processed outside the
// program under test, so the tests poll for a state instead of assuming it once a run has ended.
constexpr int kJobTimeoutMs = 10000;
// The only contact in the table of every run here, so "Print all" and "Print one person" with this
// name send the same bytes.
const TestContact kNovak{"Novak Ana", "Ljubljana", "Presernova 1", "111"};

// The lines of `text` that start with "peoplex: print".
std::vector<std::string> PrinterLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without a newline still counts: `end` becomes the text size and the step below
    // moves `at` past it, which ends the loop. With "ab\n", `at` goes from 0 to 3, the size, so no
    // empty line follows.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    // The prefix stops at "print" so that it takes in both "peoplex: printer ..." and "peoplex:
    // printout ..." while other stderr output is dropped. Searching back from position 0 tests the
    // start of the line only.
    if (line.rfind("peoplex: print", 0) == 0) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

RunOptions PrintOptions(const std::string& keys, const std::string& lpt1,
                        std::vector<std::pair<std::string, std::string>> env = {}) {
  RunOptions options;
  options.data_file = DataFileOf({kNovak});
  options.keys = keys;
  options.extra_env = std::move(env);
  // The binding must stay the last entry: the device and file test takes it off again with
  // pop_back when a case wants the harness's own printer file.
  options.extra_env.emplace_back("PEOPLEX_LPT1", lpt1);
  return options;
}

TEST(PrinterMessages, EveryQueueThatIsNotReadySaysWhatWasTriedAndWhy) {
  PrintServer server;
  ASSERT_TRUE(server.Failure().empty()) << server.Failure();
  ASSERT_TRUE(server.AddTextQueue("Office"));
  // A disabled queue still accepts jobs but does not print them, while the rejecting queue below
  // is the opposite. The two states must give different messages and different commands as the
  // remedy.
  ASSERT_TRUE(server.Admin({"cupsdisable", "Office"}));
  ASSERT_TRUE(server.AddTextQueue("Desk"));
  ASSERT_TRUE(server.Admin({"cupsreject", "Desk"}));
  ASSERT_TRUE(server.AddTextQueue("Paper", DeviceBehaviour{"media-empty-error", true, false}));
  // A job reaches the printer, which then reports paper out: the next printout is refused.
  RunPeoplex(PrintOptions("71\r39y", "cups:Paper", server.ClientEnvironment()));
  // The alert arrives some time after the run has ended. Without this wait the later case could
  // find the queue still ready, and its printout would be accepted.
  ASSERT_TRUE(server.WaitForReason("Paper", "media-empty", kJobTimeoutMs));
  // Paper out and off line at once, in both orders: the words are those of the code, out of paper.
  for (const char* queue : {"PaperOffline", "OfflinePaper"}) {
    // The first letter of the queue name picks the order: "PaperOffline" reports media-empty
    // first, "OfflinePaper" reports offline first.
    const std::string reasons =
        queue[0] == 'P' ? "media-empty-error,offline-report" : "offline-report,media-empty-error";
    ASSERT_TRUE(server.AddTextQueue(queue, DeviceBehaviour{reasons, false, true}));
    RunPeoplex(PrintOptions("71\r39y", std::string("cups:") + queue, server.ClientEnvironment()));
    ASSERT_TRUE(server.WaitForReason(queue, "media-empty", kJobTimeoutMs));
    // Both alerts must be up before the cases run; with only one of them showing, the case would
    // not test which of the two wins.
    ASSERT_TRUE(server.WaitForReason(queue, "offline", kJobTimeoutMs)) << server.Reasons(queue);
  }
  struct Case {
    const char* lpt1;
    const char* keys;
    std::string line;
  };
  // In "71\r39y" the keys open the print menu, print all, dismiss the warning, return to the main
  // menu and quit. Printing one person needs two Enters, one to end the name and one for the
  // warning.
  const Case cases[] = {
      {"cups:Office", "71\r39y",
       "peoplex: printer not ready: queue \"Office\" is stopped (cups:Office); cupsenable Office starts it"},
      {"cups:Office", "72Novak Ana\r\r39y",
       "peoplex: printer not ready: queue \"Office\" is stopped (cups:Office); cupsenable Office starts it"},
      {"cups:Desk", "71\r39y",
       "peoplex: printer not ready: queue \"Desk\" does not accept jobs (cups:Desk); cupsaccept Desk opens "
       "it"},
      {"cups:Nosuch", "71\r39y",
       "peoplex: printer not ready: the print service has no queue \"Nosuch\" (cups:Nosuch); lpstat -p lists "
       "the queues"},
      {"cups:", "71\r39y",
       "peoplex: printer not ready: the print service has no default queue (cups:); lpoptions -d NAME sets "
       "one"},
      {"cups:Paper", "71\r39y",
       "peoplex: printer not ready: queue \"Paper\" is out of paper (media-empty-error) (cups:Paper); lpstat "
       "-l "
       "-p Paper shows its alerts"},
      {"cups:PaperOffline", "71\r39y",
       "peoplex: printer not ready: queue \"PaperOffline\" is out of paper (media-empty-error) "
       "(cups:PaperOffline); "
       "lpstat -l -p PaperOffline shows its alerts"},
      {"cups:OfflinePaper", "71\r39y",
       "peoplex: printer not ready: queue \"OfflinePaper\" is out of paper (media-empty-error) "
       "(cups:OfflinePaper); "
       "lpstat -l -p OfflinePaper shows its alerts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lpt1) + " " + c.keys);
    const RunResult run = RunPeoplex(PrintOptions(c.keys, c.lpt1, server.ClientEnvironment()));
    EXPECT_EQ(run.exit_status, 0);
    // Comparing the whole list also proves that the refusal is told once and that no line claims a
    // finished printout.
    EXPECT_EQ(PrinterLines(run.err), std::vector<std::string>{c.line}) << run.err;
    // Matches Paper, PaperOffline and OfflinePaper, the queues whose refusal must carry the
    // out-of-paper code 159 in the trace.
    if (std::string(c.lpt1).find("Paper") != std::string::npos) {
      EXPECT_EQ(CountLinesStartingWith(run.trace, "printer refused 159"), 1);
    }
  }
}

TEST(PrinterMessages, NoPrintServiceAtAll) {
  // The socket path does not exist and the configuration folder is replaced too, so a scheduler
  // running on the host cannot answer in its place.
  const RunResult run = RunPeoplex(PrintOptions(
      "71\r39y", "cups:", {{"CUPS_SERVER", "/nonexistent/cups.sock"}, {"CUPS_SERVERROOT", "/nonexistent"}}));
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(PrinterLines(run.err),
            std::vector<std::string>{"peoplex: printer not ready: no print service answers (cups:); set "
                                     "PEOPLEX_LPT1 to a file or a queue"});
}

TEST(PrinterMessages, DevicesAndFilesSayWhatRefusedAndWhereEachPrintoutWent) {
  // Taken from the expected printout, so the byte count in the messages follows the layout instead
  // of being fixed here.
  const std::string one_printout = std::to_string(Printout({kNovak}).size());
  struct Case {
    const char* what;
    std::string lpt1;  // empty: the harness's printer.txt in the run's folder
    const char* keys;
    std::optional<long> size_limit_bytes;
    int exit_status;
    std::vector<std::string> lines;  // "PATH" stands for the run's printer.txt
  };
  // A printout that succeeds shows no message, so "712Novak Ana\r39y" has no Enter between the two
  // printouts. "71" ends there because the program stops with 162 before it reads another key.
  const Case cases[] = {
      {"two printouts to a file",
       "",
       "712Novak Ana\r39y",
       std::nullopt,
       0,
       {"peoplex: printout of " + one_printout + " bytes written to PATH",
        "peoplex: printout of " + one_printout + " bytes written to PATH"}},
      {"a device that is full",
       "/dev/full",
       "71\r39y",
       std::nullopt,
       0,
       {"peoplex: printer not ready: /dev/full: out of paper (No space left on device)"}},
      {"a file that could not be opened",
       "/nonexistent/printer.txt",
       "71\r39y",
       std::nullopt,
       0,
       {"peoplex: printer not ready: /nonexistent/printer.txt could not be opened when Peoplex started (No "
        "such file or directory)"}},
      // The data file still fits under the limit, the printout's closing separator does not:
      // "Print all" stops the program.
      {"a file that stops growing during print all",
       "",
       "71",
       150,
       162,
       {"peoplex: printer stopped in the middle of a printout: PATH: refused the bytes (File too large)"}},
      // "Print one person" drops the rest without a word; the next printout finds the refusal.
      {"a file that stops growing during print one person",
       "",
       "72Novak Ana\r1\r39y",
       150,
       0,
       {"peoplex: printer stopped in the middle of a printout: PATH: refused the bytes (File too large)",
        "peoplex: printer not ready: an earlier refusal is still pending (PATH); the next printout tries "
        "again"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunOptions options = PrintOptions(c.keys, c.lpt1);
    // Removes PEOPLEX_LPT1, which would otherwise reach the program as an empty binding and
    // replace the harness's printer file.
    if (c.lpt1.empty()) options.extra_env.pop_back();
    options.file_size_limit_bytes = c.size_limit_bytes;
    const RunResult run = RunPeoplex(options);
    EXPECT_EQ(run.exit_status, c.exit_status);
    std::vector<std::string> expected;
    // The run's folder is known only after the run, so PATH is filled in here and not in the
    // table.
    for (const std::string& line : c.lines)
      expected.push_back(std::regex_replace(line, std::regex("PATH"), run.folder + "/printer.txt"));
    EXPECT_EQ(PrinterLines(run.err), expected) << run.err;
  }
}

TEST(PrinterMessages, QueuePrintoutsNameTheirJobAndTextQueuesGetPageMargins) {
  PrintServer server;
  ASSERT_TRUE(server.Failure().empty()) << server.Failure();
  ASSERT_TRUE(server.AddTextQueue("text"));
  ASSERT_TRUE(server.AddRawQueue("raw"));
  ASSERT_TRUE(server.AddTextQueue("narrow"));
  // Stores a left margin for this queue alone, to show that a user's setting wins over the
  // program's 36.
  ASSERT_TRUE(server.Admin({"lpoptions", "-p", "narrow", "-o", "page-left=72"}));
  // The program reads the queue settings lpoptions keeps in the scheduler folder's home.
  std::vector<std::pair<std::string, std::string>> environment = server.ClientEnvironment();
  environment.emplace_back("HOME", server.Folder());
  // The scheduler assigns the job number, so any digits will do. The queue name is captured
  // because the alternatives alone would also accept a line naming one of the other queues.
  const std::regex sent("peoplex: printout sent to print queue \"(text|raw|narrow)\" as job [0-9]+");
  struct Case {
    const char* queue;
    std::vector<std::string> margins;  // the options the job must carry
    std::vector<std::string> absent;
  };
  // For "narrow" the left margin stays 72 while the right one is still filled in with 36, and
  // page-left=36 must not appear beside it. The raw queue lists bare option names, so a margin of
  // any value fails.
  const Case cases[] = {
      {"text", {"page-left=36", "page-right=36", "page-top=36", "page-bottom=36"}, {}},
      {"narrow", {"page-left=72", "page-right=36"}, {"page-left=36"}},
      {"raw", {}, {"page-left", "page-top"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queue);
    const RunResult run =
        RunPeoplex(PrintOptions("712Novak Ana\r39y", std::string("cups:") + c.queue, environment));
    EXPECT_EQ(run.exit_status, 0);
    const std::vector<std::string> lines = PrinterLines(run.err);
    // One line for each of the two printouts, print all and then print one person; the check stops
    // here if either is missing.
    ASSERT_EQ(lines.size(), 2u) << run.err;
    for (const std::string& line : lines) {
      std::smatch match;
      EXPECT_TRUE(std::regex_match(line, match, sent) && match[1] == c.queue) << line;
    }
    // The program can exit before the scheduler has finished with its jobs, so their options are
    // read once the queues are idle.
    ASSERT_TRUE(server.WaitUntilIdle(kJobTimeoutMs));
    const std::vector<std::string> options = server.JobOptions(c.queue);
    // Each printout must be a job of its own, and both ways of printing must carry the same
    // margins.
    ASSERT_EQ(options.size(), 2u);
    for (const std::string& job : options) {
      for (const std::string& margin : c.margins) EXPECT_NE(job.find(margin), std::string::npos) << job;
      for (const std::string& margin : c.absent) EXPECT_EQ(job.find(margin), std::string::npos) << job;
    }
  }
}

}  // namespace

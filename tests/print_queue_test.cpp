// Printing to queues of a real print scheduler, started privately for each test: the exact bytes of
// both printouts on text and raw queues, the default and named queues, queues that cannot take a
// job, faults the printer reports after a job was accepted, the scheduler dying mid-printout, a quit
// request during a printout, and that the print service's library is loaded only to print.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/printer/print_queue_binding.h"
#include "tests/support/print_server.h"
#include "tests/support/program_run.h"

namespace {

using printtest::DeviceBehaviour;
using printtest::PrintServer;

constexpr int kJobTimeoutMs = 10000;

// Names with code page 437 letters: u and o with diaeresis (0x81, 0x94), sharp s (0xE1).
const TestContact kMuller{"M\x81ller J\x81rgen", "K\x94ln", "Am Flu\xE1 5", "0221 1"};
const TestContact kNovak{"Novak Ana", "Ljubljana", "Presernova 1", "111"};

// The same bytes as a text queue receives them.
std::string Utf8(const std::string& cp437) {
  const std::map<char, std::string> letters = {
      {'\x81', "\xC3\xBC"}, {'\x94', "\xC3\xB6"}, {'\xE1', "\xC3\x9F"}};
  std::string utf8;
  for (const char byte : cp437) {
    const auto letter = letters.find(byte);
    utf8 += letter != letters.end() ? letter->second : std::string(1, byte);
  }
  return utf8;
}

std::string TraceLine(const std::string& kind, const std::string& text) { return kind + " " + Quoted(text); }

// A table long enough that a printout is still running when the test steps in: 299 stored contacts
// and one added in the run (which only a save can keep).
std::vector<TestContact> ManyContacts() {
  std::vector<TestContact> contacts;
  for (int i = 1; i <= 299; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Person %03d", i);
    contacts.push_back({name, "Kranj", "Trg " + std::to_string(i), std::to_string(1000 + i)});
  }
  return contacts;
}
const TestContact kAdded{"Zupan Eva", "Kranj", "Trg 1", "555"};
const std::string kAddKeys = "1Zupan Eva\rKranj\rTrg 1\r555\r";

class PrintQueue : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.Failure().empty()) << server_.Failure(); }

  RunOptions Options(const std::vector<TestContact>& contacts, const std::string& keys,
                     const std::string& lpt1) {
    RunOptions options;
    options.data_file = DataFileOf(contacts);
    options.keys = keys;
    options.extra_env = server_.ClientEnvironment();
    options.extra_env.emplace_back("PEOPLEX_LPT1", lpt1);
    return options;
  }

  PrintServer server_;
};

TEST_F(PrintQueue, PrintoutsArriveByteForByteAsTextOrRaw) {
  ASSERT_TRUE(server_.AddTextQueue("text"));
  ASSERT_TRUE(server_.AddRawQueue("raw"));
  struct Case {
    const char* queue;
    bool raw;
  };
  for (const Case& c : {Case{"text", false}, Case{"raw", true}}) {
    SCOPED_TRACE(c.queue);
    const RunResult run = RunPeoplex(Options({kMuller, kNovak},
                                             "71"
                                             "72" +
                                                 kMuller.name + "\r39y",
                                             std::string("cups:") + c.queue));
    EXPECT_EQ(run.exit_status, 0);
    ASSERT_TRUE(server_.WaitUntilIdle(kJobTimeoutMs));
    const std::string sent = Printout({kMuller, kNovak}) + Printout({kMuller});
    EXPECT_EQ(server_.Printed(c.queue), c.raw ? sent : Utf8(sent));
    // Job names are UTF-8 whatever the queue.
    EXPECT_EQ(server_.JobTitles(c.queue),
              (std::vector<std::string>{"Peoplex v2.0 - Print all", "Peoplex v2.0 - " + Utf8(kMuller.name)}));
    EXPECT_EQ(CountLinesStartingWith(run.trace, TraceLine("printer open", std::string("cups:") + c.queue)),
              1);
    EXPECT_EQ(CountLinesStartingWith(run.trace, TraceLine("printer queue", c.queue)), 2);
    EXPECT_EQ(CountLinesStartingWith(run.trace, "printer refused"), 0);
  }
}

TEST_F(PrintQueue, DefaultQueueAndNamedQueues) {
  ASSERT_TRUE(server_.AddTextQueue("text"));
  ASSERT_TRUE(server_.AddRawQueue("desk"));
  ASSERT_TRUE(server_.Admin({"lpadmin", "-d", "desk"}));
  ASSERT_TRUE(server_.Admin({"lpoptions", "-p", "text/draft", "-o", "job-priority=20"}));
  struct Case {
    const char* what;
    std::string lpt1;
    std::string queue;
  };
  std::vector<Case> cases = {
      {"cups: is the default queue", "cups:", "desk"},
      {"a queue by name", "cups:text", "text"},
      {"an instance of a queue", "cups:text/draft", "text"},
  };
  struct stat lp0 = {};
  const bool port_present = stat("/dev/lp0", &lp0) == 0 && S_ISCHR(lp0.st_mode);
  if (!port_present) cases.push_back({"no setting and no parallel port: the default queue", "", "desk"});
  std::map<std::string, std::string> printed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = RunPeoplex(Options({kNovak}, "7139y", c.lpt1));
    EXPECT_EQ(run.exit_status, 0);
    ASSERT_TRUE(server_.WaitUntilIdle(kJobTimeoutMs));
    printed[c.queue] += Printout({kNovak});
    EXPECT_EQ(server_.Printed(c.queue), printed[c.queue]);
    EXPECT_EQ(CountLinesStartingWith(run.trace, TraceLine("printer open", c.lpt1.empty() ? "cups:" : c.lpt1)),
              1);
    EXPECT_EQ(CountLinesStartingWith(run.trace, TraceLine("printer queue", c.queue)), 1);
  }
  if (port_present) std::printf("/dev/lp0 is a character device here: the unset case was left out\n");
}

TEST_F(PrintQueue, QueueThatCannotTakeAJobShowsNotReadyAndCreatesNoJob) {
  ASSERT_TRUE(server_.AddTextQueue("stopped"));
  ASSERT_TRUE(server_.Admin({"cupsdisable", "stopped"}));
  ASSERT_TRUE(server_.AddTextQueue("rejecting"));
  ASSERT_TRUE(server_.Admin({"cupsreject", "rejecting"}));
  ASSERT_TRUE(server_.AddTextQueue("ready"));
  // The program without its print-queue module beside it.
  const std::string alone = server_.Folder() + "/alone";
  std::filesystem::create_directory(alone);
  std::filesystem::copy_file(std::string(PEOPLEX_DIST_DIR) + "/peoplex", alone + "/peoplex");
  struct Case {
    const char* what;
    std::string lpt1;
    std::string keys;
    std::string program_path;
  };
  const Case cases[] = {
      {"a stopped queue, print all", "cups:stopped", "71\r39y", ""},
      {"a stopped queue, print one person", "cups:stopped", "72Novak Ana\r\r39y", ""},
      {"a queue that rejects jobs", "cups:rejecting", "71\r39y", ""},
      {"no such queue", "cups:nosuch", "71\r39y", ""},
      {"no default queue", "cups:", "71\r39y", ""},
      {"a ready queue, but the print-queue module is missing", "cups:ready", "71\r39y", alone + "/peoplex"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunOptions options = Options({kNovak}, c.keys, c.lpt1);
    options.program_path = c.program_path;
    const RunResult run = RunPeoplex(options);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(CountLinesStartingWith(run.trace, "printer refused 152"), 1);
    EXPECT_EQ(CountLinesStartingWith(run.trace, "printer write"), 0);
    EXPECT_EQ(CountLinesStartingWith(run.trace, kPrinterNotReadyLine), 1);
    if (!c.program_path.empty()) {
      EXPECT_NE(run.err.find("peoplex: print queues cannot be reached: "), std::string::npos) << run.err;
    }
  }
  // Not one job reached the scheduler.
  EXPECT_TRUE(server_.WaitUntilIdle(0));
  for (const char* queue : {"stopped", "rejecting", "ready"}) EXPECT_EQ(server_.JobTitles(queue).size(), 0u);
}

// A spooler takes the job first and meets the printer's trouble later: the printout itself goes
// through, and the fault shows at the next readiness test.
TEST_F(PrintQueue, FaultReportedAfterAJobWasAcceptedShowsAtTheNextReadinessTest) {
  struct Case {
    const char* queue;
    DeviceBehaviour device;
    int code;
  };
  const Case cases[] = {
      {"paper", {"media-empty-error", true, false}, 159},
      {"jam", {"media-jam-error", true, false}, 160},
      {"offline", {"offline-report", false, true}, 152},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device.report);
    ASSERT_TRUE(server_.AddTextQueue(c.queue, c.device));
    const std::string lpt1 = std::string("cups:") + c.queue;
    const RunResult first = RunPeoplex(Options({kNovak}, "7139y", lpt1));
    EXPECT_EQ(first.exit_status, 0);
    EXPECT_EQ(CountLinesStartingWith(first.trace, "printer refused"), 0);
    ASSERT_TRUE(server_.WaitForReason(c.queue, c.device.report, kJobTimeoutMs)) << server_.Reasons(c.queue);
    EXPECT_EQ(server_.JobTitles(c.queue), (std::vector<std::string>{"Peoplex v2.0 - Print all"}));
    EXPECT_EQ(server_.Printed(c.queue), "");

    const RunResult next = RunPeoplex(Options({kNovak}, "71\r39y", lpt1));
    EXPECT_EQ(next.exit_status, 0);
    EXPECT_EQ(CountLinesStartingWith(next.trace, "printer refused " + std::to_string(c.code)), 1);
    EXPECT_EQ(CountLinesStartingWith(next.trace, kPrinterNotReadyLine), 1);
  }
}

// The bytes of every `printer write "T"` line, in order.
std::vector<size_t> WriteSizes(const std::vector<std::string>& trace) {
  const std::string prefix = "printer write \"";
  std::vector<size_t> sizes;
  for (const std::string& line : trace) {
    if (line.rfind(prefix, 0) != 0) continue;
    const std::string quoted = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    size_t bytes = 0;
    for (size_t at = 0; at < quoted.size(); at += quoted[at] == '\\' ? 4 : 1) ++bytes;
    sizes.push_back(bytes);
  }
  return sizes;
}

// The program is held still in the middle of a printout: by then the scheduler has every byte of
// the writes it made, up to the last one, and no part of a later one.
TEST_F(PrintQueue, EveryWriteReachesTheSchedulerBeforeItReturns) {
  ASSERT_TRUE(server_.AddTextQueue("text"));
  constexpr int kWritesSeen = 40;
  long long received = -1;
  RunOptions options = Options(ManyContacts(), "7139y", "cups:text");
  options.signal = SignalWhen{"printer write", kWritesSeen, SIGCONT, [this, &received](pid_t pid) {
                                kill(pid, SIGSTOP);
                                received = server_.ReceivingBytes();
                              }};
  const RunResult run = RunPeoplex(options);
  EXPECT_EQ(run.exit_status, 0);
  const std::vector<size_t> sizes = WriteSizes(run.trace);
  std::vector<long long> ends;  // where each write ends in the document
  long long end = 0;
  for (size_t size : sizes) ends.push_back(end += static_cast<long long>(size));
  ASSERT_GT(ends.size(), static_cast<size_t>(kWritesSeen));
  EXPECT_GE(received, ends[kWritesSeen - 1]);
  EXPECT_TRUE(std::find(ends.begin(), ends.end(), received) != ends.end())
      << received << " bytes received: not where a write ends";
  ASSERT_TRUE(server_.WaitUntilIdle(kJobTimeoutMs));
  EXPECT_EQ(server_.Printed("text"), Printout(ManyContacts()));
}

// The program is held still while the scheduler is killed, so that the next write of the printout
// meets a scheduler that is gone.
TEST_F(PrintQueue, SchedulerDyingMidPrintoutStopsWith160AfterSavingTheTable) {
  ASSERT_TRUE(server_.AddTextQueue("text"));
  const std::vector<TestContact> stored = ManyContacts();
  RunOptions options = Options(stored, kAddKeys + "71", "cups:text");
  options.signal = SignalWhen{"printer write", 40, SIGCONT, [this](pid_t pid) {
                                kill(pid, SIGSTOP);
                                server_.Kill();
                              }};
  const RunResult run = RunPeoplex(options);
  EXPECT_EQ(run.exit_status, 160);
  EXPECT_TRUE(ReportsRuntimeError(run.out, 160)) << run.out;
  EXPECT_EQ(CountLinesStartingWith(run.trace, "printer refused 160"), 1);
  std::vector<TestContact> saved = stored;
  saved.push_back(kAdded);
  EXPECT_EQ(DecodeDataFile(run.data_file), saved);
}

// The queue is deleted between the readiness test and the hand-over: the printout's writes went
// through, its job cannot be handed over at the next key wait, and the report at the end names
// the queue, not the data file, whether the quit's save writes or finds nothing to write. The
// program is stopped as it draws the print menu again, which races with its key wait: a run whose
// job went out before the deletion is tried again.
TEST_F(PrintQueue, QueueDeletedBeforeTheHandOverIsNamedInTheReport) {
  for (const bool added : {false, true}) {
    SCOPED_TRACE(added ? "a contact added" : "nothing changed");
    bool handed_over_to_nothing = false;
    for (int attempt = 0; attempt < 10 && !handed_over_to_nothing; ++attempt) {
      ASSERT_TRUE(server_.AddTextQueue("text"));
      RunOptions options = Options({kNovak}, (added ? kAddKeys : "") + "7139y", "cups:text");
      options.signal = SignalWhen{"\"1.....Print all\"", 2, SIGCONT, [this](pid_t pid) {
                                    kill(pid, SIGSTOP);
                                    EXPECT_TRUE(server_.Admin({"lpadmin", "-x", "text"}));
                                  }};
      // On a busy machine the script may run to its end before the second menu is seen.
      options.signal->may_miss = true;
      const RunResult run = RunPeoplex(options);
      if (run.signals_sent == 0 || run.exit_status == 0) continue;
      handed_over_to_nothing = true;
      EXPECT_EQ(run.exit_status, 160) << run.out << run.err;
      EXPECT_EQ(run.err.find("peoplex.dat)"), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("printer write fault (the printer LPT1, bound to the print queue text)"),
                std::string::npos)
          << run.err;
    }
    EXPECT_TRUE(handed_over_to_nothing) << "every job went out before the queue was deleted";
  }
}

TEST_F(PrintQueue, QuitRequestDuringAPrintoutFinishesTheJobAndQuits) {
  ASSERT_TRUE(server_.AddTextQueue("text"));
  std::vector<TestContact> all = ManyContacts();
  RunOptions options = Options(all, kAddKeys + "71", "cups:text");
  options.signal = SignalWhen{"printer write", 40, SIGTERM, nullptr};
  const RunResult run = RunPeoplex(options);
  all.push_back(kAdded);
  // A confirmed Quit: saved, the closing line, status 0.
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_NE(run.out.find("Peoplex v2.0 - goodbye !"), std::string::npos) << run.out;
  EXPECT_EQ(DecodeDataFile(run.data_file), all);
  // The printout runs to its end (the request is taken at the next key wait) and goes out whole.
  ASSERT_TRUE(server_.WaitUntilIdle(kJobTimeoutMs));
  EXPECT_EQ(server_.Printed("text"), Printout(all));
  EXPECT_EQ(server_.JobTitles("text"), (std::vector<std::string>{"Peoplex v2.0 - Print all"}));
}

TEST_F(PrintQueue, PrintServiceLibraryIsLoadedOnlyToPrintToAQueue) {
  ASSERT_TRUE(server_.AddTextQueue("text"));
  struct Case {
    const char* what;
    std::string keys;
    std::string trace_contains;
    bool loaded;
  };
  const Case cases[] = {
      {"bound to a queue, nothing printed yet", "", "9.....Quit", false},
      {"during a printout to the queue", "71", "printer write", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string maps;
    RunOptions options = Options({kNovak}, c.keys, "cups:text");
    options.signal = SignalWhen{c.trace_contains, 1, SIGTERM, [&maps](pid_t pid) {
                                  maps = ReadFileBytes("/proc/" + std::to_string(pid) + "/maps");
                                }};
    const RunResult run = RunPeoplex(options);
    EXPECT_EQ(run.exit_status, 0);
    ASSERT_FALSE(maps.empty());
    EXPECT_EQ(maps.find("libcups") != std::string::npos, c.loaded);
    EXPECT_EQ(maps.find("peoplex-print-queue.so") != std::string::npos, c.loaded);
  }
}

// No scheduler at all: the look-up fails at once and the printout ends at the not-ready screen.
TEST(PrintQueueUnreachable, NoSchedulerIsNotReady) {
  for (const std::string lpt1 : {"cups:", "cups:text"}) {
    SCOPED_TRACE(lpt1);
    RunOptions options;
    options.data_file = DataFileOf({kNovak});
    options.keys = "71\r39y";
    options.extra_env = {{"PEOPLEX_LPT1", lpt1},
                         {"CUPS_SERVER", "/nonexistent/cups.sock"},
                         {"CUPS_SERVERROOT", "/nonexistent"}};
    options.timeout_s = 10;
    const RunResult run = RunPeoplex(options);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(CountLinesStartingWith(run.trace, "printer refused 152"), 1);
    EXPECT_EQ(CountLinesStartingWith(run.trace, kPrinterNotReadyLine), 1);
  }
}

// What a look-up of a queue means for a printout. Reason lists as the scheduler writes them.
TEST(PrintQueueReadiness, StateAndReasonsGiveTheDeviceCode) {
  struct Case {
    int found;
    int state;
    int accepting;
    const char* reasons;
    int code;
  };
  const Case cases[] = {
      {1, 3, 1, "none", 0},
      {1, 4, 1, "none", 0},
      {1, 3, 1, "toner-low-warning", 0},
      {0, 0, 0, "none", 152},
      {1, 5, 1, "paused", 152},
      {1, 3, 0, "none", 152},
      {1, 5, 1, "media-empty-error,paused", 159},
      {1, 3, 1, "media-needed-warning", 159},
      {1, 5, 1, "media-jam-error,paused", 160},
      {1, 4, 1, "offline-report", 152},
      {1, 4, 1, "connecting-to-device", 152},
      {1, 3, 1, "cover-open-warning", 152},
      {1, 3, 1, "door-open-error", 152},
      {1, 3, 1, "shutdown", 152},
      {1, 4, 1, "timed-out", 152},
      // Paper out is named before other faults, a printer that is not there before a jam.
      {1, 5, 1, "media-jam-error,media-empty-error", 159},
      {1, 4, 1, "media-jam-error,offline-report", 152},
  };
  for (const Case& c : cases) {
    PrintQueueFacts facts = {};
    facts.found = c.found;
    facts.state = c.state;
    facts.accepting_jobs = c.accepting;
    std::snprintf(facts.reasons, sizeof facts.reasons, "%s", c.reasons);
    EXPECT_EQ(QueueReadinessCode(facts), c.code)
        << c.reasons << " state " << c.state << " accepting " << c.accepting;
  }
}

}  // namespace

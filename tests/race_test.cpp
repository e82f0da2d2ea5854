// Races between the program and the world around it, end to end: a quit request that arrives with
// the end of the input, a second Peoplex on the same file, and a storm of signals. Runs the built
// program headless.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "shared_constants.h"
#include "tests/support/background_process.h"
#include "tests/support/program_run.h"
#include "tests/support/sample_session.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// The quit request wins over the end of the input however the two land: sent at once after the
// added contact is back at the main menu, with standard input closed right behind it.
TEST(Race, QuitRequestWithTheEndOfTheInputSavesEveryTime) {
  constexpr int kTrials = 200;
  int lost = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    RunOptions options;
    options.data_file = Record(kAna);
    options.keys = kAddBor;
    options.signal = SignalWhen{"9.....Quit", 2, trial % 2 == 0 ? SIGTERM : SIGHUP};
    options.signal->end_input = true;
    const RunResult run = RunPeoplex(options);
    const bool saved = run.exit_status == 0 && run.out == kClosingLine + "\r\n" &&
                       DecodeDataFile(run.data_file) == std::vector<TestContact>{kAna, kBor};
    if (!saved) {
      ++lost;
      ADD_FAILURE() << "trial " << trial << ": exit " << run.exit_status << ", " << run.data_file.size()
                    << " bytes saved, output \"" << run.out << "\"";
    }
    if (lost >= 3) break;
  }
  EXPECT_EQ(lost, 0);
}

bool LockedByAnother(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock probe = {};
  probe.l_type = F_RDLCK;
  probe.l_whence = SEEK_SET;
  const bool locked = fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  close(fd);
  return locked;
}

xtest::ProcessLaunch HeadlessLaunch(const std::string& folder, int stdin_fd) {
  xtest::ProcessLaunch launch;
  launch.argv = {std::string(PEOPLEX_DIST_DIR) + "/peoplex"};
  launch.environment = xtest::BaseEnvironment();
  launch.environment.push_back("PEOPLEX_VIDEO=headless");
  launch.environment.push_back("PEOPLEX_LPT1=" + folder + "/printer.txt");
  launch.folder = folder;
  launch.stdin_fd = stdin_fd;
  return launch;
}

// The first Peoplex keeps running with a contact added and not yet saved; a second one in the same
// folder shows the in-use screen, stops with 5 and changes nothing; the first then quits and saves.
TEST(Race, ASecondPeoplexOnTheSameFileIsRefusedAndNothingIsLost) {
  const std::string original = Record(kAna);
  std::unique_ptr<xtest::BackgroundProcess> first;
  int first_keys = -1;
  RunOptions options;
  options.data_file = original;
  options.keys = "\r";
  options.prepare = [&](const std::string& folder) {
    int keys[2];
    ASSERT_EQ(pipe(keys), 0);
    first = std::make_unique<xtest::BackgroundProcess>();
    ASSERT_TRUE(first->Start(HeadlessLaunch(folder, keys[0]))) << first->Failure();
    close(keys[0]);
    first_keys = keys[1];
    ASSERT_EQ(write(first_keys, kAddBor.data(), kAddBor.size()), static_cast<ssize_t>(kAddBor.size()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!LockedByAnother(folder + "/peoplex.dat") && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(LockedByAnother(folder + "/peoplex.dat")) << "the first Peoplex never locked its file";
  };
  const RunResult second = RunPeoplex(options);
  EXPECT_EQ(second.exit_status, 5);
  EXPECT_EQ(CountTextLines(second.trace, "File 'peoplex.dat' is in use by another Peoplex !"), 1);
  EXPECT_EQ(CountTextLines(second.trace, "Nothing has been changed"), 1);
  EXPECT_EQ(second.data_file, original);
  for (const std::string& name : FolderEntries(second.folder))
    EXPECT_NE(name[0], '.') << "a leftover " << name;

  ASSERT_EQ(write(first_keys, "9y", 2), 2);
  close(first_keys);
  EXPECT_EQ(first->WaitForExit(10000), 0);
  EXPECT_EQ(DecodeDataFile(ReadFileBytes(second.folder + "/peoplex.dat")),
            (std::vector<TestContact>{kAna, kBor}));
}

// Quit requests in a storm while the program adds a contact and saves: one clean quit, saved, no
// crash and no hang. Ctrl-Break among them may end the run first, saving nothing.
TEST(Race, ASignalStormEndsInOneCleanStop) {
  struct Case {
    const char* what;
    std::vector<int> signals;
    std::vector<int> allowed_status;
  };
  const Case cases[] = {
      {"quit requests", {SIGTERM, SIGHUP}, {0}},
      {"quit requests and Ctrl-Break", {SIGTERM, SIGINT, SIGHUP}, {0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    for (const char* name : kRunTimeFileNames)
      fs::copy_file(fs::path(PEOPLEX_DIST_DIR) / name, fs::path(folder.Path()) / name);
    WriteFileBytes("peoplex.dat", Record(kAna));
    int keys[2];
    ASSERT_EQ(pipe(keys), 0);
    xtest::BackgroundProcess program;
    xtest::ProcessLaunch launch = HeadlessLaunch(folder.Path(), keys[0]);
    // The storm starts once the program runs its own code (the trace has its first line): before
    // that only the system's loader runs, which no program can guard.
    launch.environment.push_back("PEOPLEX_TRACE=" + folder.Path() + ".trace");
    ASSERT_TRUE(program.Start(launch)) << program.Failure();
    close(keys[0]);
    ASSERT_EQ(write(keys[1], kAddBor.data(), kAddBor.size()), static_cast<ssize_t>(kAddBor.size()));
    const std::string trace = folder.Path() + ".trace";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ReadFileBytes(trace).empty() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    for (int i = 0; i < 5000 && program.Running(); ++i) program.SendSignal(c.signals[i % c.signals.size()]);
    const std::optional<int> status = program.WaitForExit(10000);
    close(keys[1]);
    fs::remove(trace);
    ASSERT_TRUE(status.has_value()) << "the program hung";
    EXPECT_NE(std::find(c.allowed_status.begin(), c.allowed_status.end(), *status), c.allowed_status.end())
        << "exit " << *status;
    const std::vector<TestContact> saved = DecodeDataFile(ReadFileBytes("peoplex.dat"));
    EXPECT_TRUE(saved == std::vector<TestContact>{kAna} || saved == (std::vector<TestContact>{kAna, kBor}));
    EXPECT_EQ(FolderEntries("."),
              (std::vector<std::string>{"EGAVGA.BGI", "LITT.CHR", "TRIP.CHR", "peoplex.dat", "printer.txt"}));
  }
}

// The printer takes nothing (a pipe whose reader never reads, shrunk to one page) while "Print all"
// sends a long printout: SIGTERM ends the wait at once as a confirmed Quit, with the contact added
// before the printout saved, instead of waiting out the printer's limit and stopping with its code.
TEST(Race, QuitRequestDuringAStalledPrintoutSavesAndEndsNormally) {
  int reader = -1;
  std::vector<TestContact> expected;
  for (int i = 0; i < 100; ++i) {
    expected.push_back({"Person " + std::to_string(1000 + i), "City", "Street", std::to_string(i)});
  }
  RunOptions options;
  options.data_file = DataFileOf(expected);
  expected.push_back(kBor);
  options.keys = kAddBor + "71";
  options.signal = SignalWhen{"printer write", 1, SIGTERM};
  options.prepare = [&reader](const std::string& folder) {
    const std::string fifo = folder + "/printer.txt";
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    fcntl(reader, F_SETPIPE_SZ, 4096);
  };
  const RunResult run = RunPeoplex(options);
  close(reader);
  EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
  EXPECT_EQ(run.out, kClosingLine + "\r\n");
  EXPECT_EQ(run.signals_sent, 1) << "the first quit request was not honoured at once";
  std::vector<TestContact> saved = DecodeDataFile(run.data_file);
  std::sort(saved.begin(), saved.end(),
            [](const TestContact& a, const TestContact& b) { return a.name < b.name; });
  std::sort(expected.begin(), expected.end(),
            [](const TestContact& a, const TestContact& b) { return a.name < b.name; });
  EXPECT_EQ(saved, expected);
}

}  // namespace

// The process killed with SIGKILL at seeded random instants while it saves a few hundred
// contacts over and over, on the rename path and on the in-place path (a folder that takes no new
// file). On the rename path every kill must leave the old directory or the new one; on the in-place
// path the files that are neither are counted, as the one risk that path keeps. After every kill
// the next start removes what the killed save left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/program/io_status.h"
#include "store/contact_table.h"
#include "store/data_file.h"
#include "tests/support/background_process.h"
#include "tests/support/contact_rows.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace {

#ifdef PEOPLEX_LONG_RUN
constexpr int kKillsPerPath = 1000;
#else
constexpr int kKillsPerPath = 100;
#endif

enum class SavePath { Rename, InPlace };

std::vector<Row> Contacts(int count, const std::string& tag) {
  std::vector<Row> rows;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(1000 + i);
    rows.push_back(tag + " Person " + n + "|City " + n + "|Street " + n + "|" + n);
  }
  return rows;
}

// Two directories of different lengths, so that a mix of the two cannot pass for either.
const std::vector<Row> kOld = Contacts(300, "Old");
const std::vector<Row> kNew = Contacts(297, "New");

// The child saves the two directories by turns until it is killed; it says once when it runs.
[[noreturn]] void SaveForever(int ready_fd) {
  OpenDataFile();
  if (ProbeIo() != 0) _exit(125);
  const char byte = 1;
  if (write(ready_fd, &byte, 1) != 1) _exit(124);
  for (bool old_turn = false;; old_turn = !old_turn) {
    FillTable(old_turn ? kOld : kNew);
    SaveContacts();
    if (ProbeIo() != 0) _exit(123);
  }
}

struct Tally {
  int kills = 0;
  int old_or_new = 0;
  int neither = 0;
  int leftovers_removed = 0;
};

Tally KillDuringSaves(SavePath path, unsigned seed) {
  const std::string old_bytes = DataFileOfRows(kOld);
  const std::string new_bytes = DataFileOfRows(kNew);
  Tally tally;
  ScratchFolder folder;
  WriteFileBytes(kDataFileName, old_bytes);
  if (path == SavePath::InPlace) {
    chmod(kDataFileName, 0666);
    chmod(".", 0555);
  }
  std::mt19937 random(seed);
  // A save with its flushes takes on the order of a millisecond; the kills spread over a few.
  std::uniform_int_distribution<int> delay_us(0, 4000);
  for (int kill_number = 0; kill_number < kKillsPerPath; ++kill_number) {
    int ready[2];
    if (pipe(ready) != 0) break;
    xtest::ProcessLaunch wiring;
    wiring.stderr_fd = STDERR_FILENO;
    wiring.run_as_nobody = path == SavePath::InPlace;
    xtest::BackgroundProcess child;
    child.StartBody(
        [&] {
          close(ready[0]);
          SaveForever(ready[1]);
        },
        wiring);
    close(ready[1]);
    char byte = 0;
    const bool started = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    if (started) std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    child.Kill();
    EXPECT_TRUE(started) << "the saving child did not start: " << child.WaitForExit(0).value_or(-1);
    if (!started) break;
    ++tally.kills;
    const std::string bytes = ReadFileBytes(kDataFileName);
    if (bytes == old_bytes || bytes == new_bytes) {
      ++tally.old_or_new;
    } else {
      ++tally.neither;
      WriteFileBytes(kDataFileName, old_bytes);  // the next round starts from a whole file again
    }
    // The next start: it takes the lock, removes the killed save's temporary file, loads nothing.
    const size_t entries_before = FolderEntries(".").size();
    chmod(".", 0700);
    OpenDataFile();
    EXPECT_EQ(ProbeIo(), 0);
    CloseDataFile();
    ProbeIo();
    tally.leftovers_removed += static_cast<int>(entries_before - FolderEntries(".").size());
    EXPECT_EQ(FolderEntries("."), std::vector<std::string>{kDataFileName}) << "after kill " << kill_number;
    if (path == SavePath::InPlace) chmod(".", 0555);
  }
  chmod(".", 0700);
  return tally;
}

TEST(Crash, KilledDuringSavesTheRenamePathLeavesTheOldFileOrTheNew) {
  const Tally tally = KillDuringSaves(SavePath::Rename, 20261222);
  std::printf(
      "rename path: %d kills, %d old or new, %d neither, %d temporary files removed at the next start\n",
      tally.kills, tally.old_or_new, tally.neither, tally.leftovers_removed);
  EXPECT_EQ(tally.kills, kKillsPerPath);
  EXPECT_EQ(tally.neither, 0);
}

TEST(Crash, KilledDuringSavesTheInPlacePathIsCounted) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the saves as a user the folder refuses";
  const Tally tally = KillDuringSaves(SavePath::InPlace, 20261223);
  std::printf("in-place path: %d kills, %d old or new, %d neither\n", tally.kills, tally.old_or_new,
              tally.neither);
  EXPECT_EQ(tally.kills, kKillsPerPath);
  EXPECT_EQ(tally.leftovers_removed, 0) << "the in-place path makes no temporary file";
}

}  // namespace

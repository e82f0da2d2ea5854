// The process killed with SIGKILL at seeded random instants while it saves a few hundred
// contacts over and over, on the rename path and on the in-place path (a folder that takes no new
// file), on the disk and in memory (tmpfs). On the rename path every kill must leave the old
// directory or the new one; on the in-place path a file that is neither must show it by a length
// that is no whole number of records, which the next start tells, and such files are counted, as
// the one risk that path keeps. After every kill the next start removes what the killed save left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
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
enum class FileSystem { Disk, Memory };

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
  int neither_unseen = 0;      // of those, a whole number of records: it would load without a word
  int whole_records_torn = 0;  // of those, whole records that are neither directory: contacts lost
  int leftovers_removed = 0;
};

Tally KillDuringSaves(SavePath path, FileSystem file_system, unsigned seed) {
  const std::string old_bytes = DataFileOfRows(kOld);
  const std::string new_bytes = DataFileOfRows(kNew);
  Tally tally;
  ScratchFolder folder;
  if (file_system == FileSystem::Memory) {
    mkdir("memory", 0700);
    if (mount("tmpfs", "memory", "tmpfs", 0, "size=1m") != 0 || chdir("memory") != 0) {
      ADD_FAILURE() << "cannot mount a tmpfs: " << std::strerror(errno);
      return tally;
    }
  }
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
    // The in-place path warns on standard error at every save.
    if (path == SavePath::Rename) wiring.stderr_fd = STDERR_FILENO;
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
      if (bytes.size() % kRecordSizeBytes == 0) ++tally.neither_unseen;
      const std::string whole = bytes.substr(0, bytes.size() / kRecordSizeBytes * kRecordSizeBytes);
      if (whole != old_bytes && whole != new_bytes) ++tally.whole_records_torn;
      WriteFileBytes(kDataFileName, old_bytes);  // the next round starts from a whole file again
    }
    // The next start: it takes the lock, removes the killed save's temporary file, loads nothing.
    const size_t entries_before = FolderEntries(".").size();
    chmod(".", 0700);
    OpenDataFile();
    EXPECT_EQ(ProbeIo(), 0);
    CloseDataFile();
    ClearIoStatus();
    tally.leftovers_removed += static_cast<int>(entries_before - FolderEntries(".").size());
    EXPECT_EQ(FolderEntries("."), std::vector<std::string>{kDataFileName}) << "after kill " << kill_number;
    if (path == SavePath::InPlace) chmod(".", 0555);
  }
  chmod(".", 0700);
  if (file_system == FileSystem::Memory) {
    EXPECT_EQ(chdir(".."), 0);
    EXPECT_EQ(umount("memory"), 0);
  }
  return tally;
}

TEST(Crash, KilledDuringSavesTheRenamePathLeavesTheOldFileOrTheNew) {
  const Tally tally = KillDuringSaves(SavePath::Rename, FileSystem::Disk, 20261222);
  std::printf(
      "rename path: %d kills, %d old or new, %d neither, %d temporary files removed at the next start\n",
      tally.kills, tally.old_or_new, tally.neither, tally.leftovers_removed);
  EXPECT_EQ(tally.kills, kKillsPerPath);
  EXPECT_EQ(tally.neither, 0);
}

TEST(Crash, KilledDuringSavesTheInPlacePathIsCounted) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the saves as a user the folder refuses";
  for (const FileSystem file_system : {FileSystem::Disk, FileSystem::Memory}) {
    const char* where = file_system == FileSystem::Disk ? "disk" : "tmpfs";
    SCOPED_TRACE(where);
    const Tally tally = KillDuringSaves(SavePath::InPlace, file_system, 20261223);
    std::printf(
        "in-place path, %s: %d kills, %d old or new, %d neither (%d of a whole number of records, %d whose "
        "whole records are neither directory)\n",
        where, tally.kills, tally.old_or_new, tally.neither, tally.neither_unseen, tally.whole_records_torn);
    EXPECT_EQ(tally.kills, kKillsPerPath);
    EXPECT_EQ(tally.neither_unseen, 0) << "a torn file that loads without a word";
    EXPECT_EQ(tally.leftovers_removed, 0) << "the in-place path makes no temporary file";
  }
}

}  // namespace

// peoplex-convert killed with SIGKILL at seeded random instants of an import (on the rename path
// and in place, in a folder that takes no new file) and of an export to a file. On the rename
// path and for the export every kill must leave the old file or the new one; in place the files
// that are neither are counted, the one risk that path keeps. The next import or export removes
// what the killed ones left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "shared_constants.h"
#include "tests/support/background_process.h"
#include "tests/support/data_records.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace {

// 100 kills a path in the normal run, 1,000 in the long one (set by the build).
constexpr int kKillsPerPath = PEOPLEX_KILLS_PER_PATH;

enum class Job { ImportRenamed, ImportInPlace, Export };

// 250 old contacts; the import adds 40, so a file cut anywhere cannot pass for either.
std::string OldDataFile() {
  std::vector<TestContact> contacts;
  for (int i = 0; i < 250; ++i) {
    contacts.push_back({"Old Person " + std::to_string(1000 + i), "City " + std::to_string(i),
                        "Street " + std::to_string(i), std::to_string(100000 + i)});
  }
  return DataFileOf(contacts);
}

std::string NewCards() {
  std::string cards;
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(2000 + i);
    cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:New Person " + n + "\r\nADR:;;Road " + n +
             ";Town;;;\r\nTEL:" + n + "\r\nEND:VCARD\r\n";
  }
  return cards;
}

const std::string kEarlierExport = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Earlier\r\nEND:VCARD\r\n";

struct Tally {
  int kills = 0;
  int old_file = 0;
  int new_file = 0;
  int neither = 0;
  int leftovers = 0;  // temporary files the kills left
};

std::vector<std::string> Arguments(Job run) {
  if (run == Job::Export) return {PEOPLEX_CONVERT, "export", "--from", "peoplex.dat", "--out", "out.vcf"};
  return {PEOPLEX_CONVERT, "import", "--into", "peoplex.dat", "cards.vcf"};
}

// The file the run writes.
const char* Written(Job run) { return run == Job::Export ? "out.vcf" : "peoplex.dat"; }

void Reset(Job run, const std::string& old_data) {
  WriteFileBytes("peoplex.dat", old_data);
  if (run == Job::Export) WriteFileBytes("out.vcf", kEarlierExport);
  if (run == Job::ImportInPlace) chmod("peoplex.dat", 0666);
}

bool StartConverter(xtest::BackgroundProcess& child, Job run) {
  xtest::ProcessLaunch launch;
  launch.argv = Arguments(run);
  launch.program = PEOPLEX_CONVERT;
  launch.environment = xtest::BaseEnvironment();
  launch.run_as_nobody = run == Job::ImportInPlace;
  return child.Start(launch);
}

Tally KillWhileWriting(Job run, unsigned seed) {
  ScratchFolder folder;
  const std::string old_data = OldDataFile();
  WriteFileBytes("cards.vcf", NewCards());
  chmod("cards.vcf", 0644);
  // One run to its end gives the new file and how long a run takes.
  Reset(run, old_data);
  if (run == Job::ImportInPlace) chmod(".", 0555);
  const auto started = std::chrono::steady_clock::now();
  xtest::BackgroundProcess clean;
  EXPECT_TRUE(StartConverter(clean, run)) << clean.Failure();
  EXPECT_EQ(clean.WaitForExit(10000), 0);
  const auto run_us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started)
          .count();
  const std::string new_bytes = ReadFileBytes(Written(run));
  const std::string old_bytes = run == Job::Export ? kEarlierExport : old_data;
  EXPECT_NE(new_bytes, old_bytes);
  const std::vector<std::string> entries = FolderEntries(".");
  std::mt19937 random(seed);
  // The kills spread evenly over the whole run, its start-up included.
  std::uniform_int_distribution<long> delay_us(0, run_us);
  Tally tally;
  for (int kill_number = 0; kill_number < kKillsPerPath; ++kill_number) {
    chmod(".", 0700);
    Reset(run, old_data);
    if (run == Job::ImportInPlace) chmod(".", 0555);
    const std::vector<std::string> before = FolderEntries(".");
    xtest::BackgroundProcess child;
    if (!StartConverter(child, run)) {
      ADD_FAILURE() << child.Failure();
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    child.Kill();
    ++tally.kills;
    const std::string bytes = ReadFileBytes(Written(run));
    if (bytes == old_bytes) {
      ++tally.old_file;
    } else if (bytes == new_bytes) {
      ++tally.new_file;
    } else {
      ++tally.neither;
    }
    for (const std::string& entry : FolderEntries(".")) {
      if (std::find(before.begin(), before.end(), entry) == before.end()) ++tally.leftovers;
    }
  }
  chmod(".", 0700);
  // The next import (under its lock) or export removes what the killed ones left. A save in place
  // cut short leaves its mark (bytes past the last whole record): the import refuses that file and
  // leaves it as it is, for Peoplex to name at its start.
  const std::string last_left = ReadFileBytes(Written(run));
  const bool cut_in_place = run == Job::ImportInPlace && last_left.size() % kRecordBytes != 0;
  xtest::BackgroundProcess next;
  EXPECT_TRUE(StartConverter(next, run == Job::Export ? Job::Export : Job::ImportRenamed));
  if (cut_in_place) {
    EXPECT_NE(next.WaitForExit(10000), 0);
    EXPECT_EQ(ReadFileBytes(Written(run)), last_left);
  } else {
    EXPECT_EQ(next.WaitForExit(10000), 0);
  }
  EXPECT_EQ(FolderEntries("."), entries) << "leftovers after the next run";
  return tally;
}

constexpr const char* kJobNames[] = {"import, rename path", "import, in place", "export to a file"};

TEST(ConvertCrash, KilledImportsAndExportsLeaveTheOldFileOrTheNew) {
  for (const Job job : {Job::ImportRenamed, Job::ImportInPlace, Job::Export}) {
    const char* what = kJobNames[static_cast<int>(job)];
    if (job == Job::ImportInPlace && geteuid() != 0) {
      std::printf("%s: skipped, needs root to run as a user the folder refuses\n", what);
      continue;
    }
    const Tally tally = KillWhileWriting(job, 20261225 + static_cast<unsigned>(job));
    std::printf("%s: %d kills, %d old, %d new, %d neither, %d temporary files left by the kills\n", what,
                tally.kills, tally.old_file, tally.new_file, tally.neither, tally.leftovers);
    EXPECT_EQ(tally.kills, kKillsPerPath) << what;
    EXPECT_GT(tally.old_file, 0) << what << ": no kill came before the write";
    if (job != Job::ImportInPlace) {
      EXPECT_EQ(tally.neither, 0) << what;
    }
  }
}

}  // namespace

// A sync of a few hundred contacts with changes of every kind on both sides, killed with SIGKILL
// at seeded random instants and then run again: each time the data file, the cards (but for the
// REV each write stamps) and the state end exactly as after one sync that was never interrupted.
// The normal run kills a few times; the long run (label "long") a hundred times.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "convert/io/sync_trash.h"
#include "tests/convert/sync_support.h"
#include "tests/support/background_process.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace sync_test;

#ifdef PEOPLEX_LONG_RUN
constexpr int kKills = 100;
#else
constexpr int kKills = 4;
#endif

Row Person(int i) {
  return {"Person" + std::to_string(i) + " Ana", "Town" + std::to_string(i % 17),
          "Street " + std::to_string(i), "0" + std::to_string(100000 + i)};
}

std::string CardFile(const std::string& folder, int i) {
  return folder + "/" +
         DerivedUid(ContactFields{
             ToCodePageText(Person(i).name, 28).bytes, ToCodePageText(Person(i).city, 22).bytes,
             ToCodePageText(Person(i).address, 35).bytes, ToCodePageText(Person(i).tel, 15).bytes}) +
         ".vcf";
}

void ReplaceIn(const std::string& path, const std::string& from, const std::string& to) {
  std::string text = TextOf(path);
  text.replace(text.find(from), from.size(), to);
  PutText(path, text);
}

// 250 contacts synced once, then on the Peoplex side 30 numbers changed, 20 deleted and 30 added;
// on the folder's side 30 cities changed, 20 cards deleted and 30 added; and 5 contacts changed
// on both sides, each its own way. Made in "work", where each run syncs (the state knows the
// folder by its path), and kept as "setup".
void MakeSetup() {
  mkdir("work", 0700);
  mkdir("work/cards", 0700);
  std::vector<Row> rows;
  for (int i = 0; i < 250; ++i) rows.push_back(Person(i));
  WriteRows("work/peoplex.dat", rows);
  ASSERT_EQ(SyncCommand("work/peoplex.dat", "work/cards").exit_status, 0);
  std::vector<Row> edited;
  for (int i = 0; i < 250; ++i) {
    Row row = Person(i);
    if (i < 30 || (i >= 245)) row.tel = "0" + std::to_string(900000 + i);
    if (i >= 30 && i < 50) continue;
    edited.push_back(row);
  }
  for (int i = 0; i < 30; ++i) edited.push_back({"Newcomer" + std::to_string(i) + " Bo", "Here", "", "1"});
  WriteRows("work/peoplex.dat", edited);
  for (int i = 50; i < 80; ++i) ReplaceIn(CardFile("work/cards", i), ";Town", ";Village");
  for (int i = 80; i < 100; ++i) unlink(CardFile("work/cards", i).c_str());
  for (int i = 0; i < 30; ++i) {
    const std::string uid = "phone-" + std::to_string(i);
    PutText("work/cards/" + uid + ".vcf", MinimalCard(uid, "Phone" + std::to_string(i), "Cy", "There", "2"));
  }
  for (int i = 245; i < 250; ++i)
    ReplaceIn(CardFile("work/cards", i), Person(i).tel, "0" + std::to_string(700000 + i));
  std::filesystem::rename("work", "setup");
}

void RestoreSetup() {
  std::filesystem::remove_all("work");
  std::filesystem::copy("setup", "work", std::filesystem::copy_options::recursive);
}

struct EndState {
  std::vector<Row> rows;
  std::map<std::string, std::string> cards;
  std::string state;
  bool operator==(const EndState&) const = default;
};

EndState EndStateOfWork() {
  EndState end{RowsOf("work/peoplex.dat"), CardsOf("work/cards"), TextOf("work/.peoplex.sync")};
  for (auto& [name, card] : end.cards) card = WithoutRevision(card);
  return end;
}

TEST(SyncCrash, ASyncKilledAnywhereAndRunAgainEndsAsOneWholeSync) {
  ScratchFolder folder;
  ASSERT_NO_FATAL_FAILURE(MakeSetup());
  RestoreSetup();
  const auto start = std::chrono::steady_clock::now();
  const ChildRun whole = SyncCommand("work/peoplex.dat", "work/cards");
  const auto whole_us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(whole.exit_status, 0) << whole.err << whole.out;
  const EndState expected = EndStateOfWork();
  ASSERT_EQ(expected.rows.size(), 250u - 20 + 30 - 20 + 30 + 5) << whole.out;

  std::mt19937 random(20261225);
  std::uniform_int_distribution<long> delay_us(0, whole_us);
  const std::vector<std::string> environment = xtest::BaseEnvironment();
  int killed_midway = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    RestoreSetup();
    xtest::BackgroundProcess sync;
    xtest::ProcessLaunch launch;
    launch.argv = {PEOPLEX_CONVERT, "sync", "--from", "work/peoplex.dat", "work/cards"};
    launch.environment = environment;
    ASSERT_TRUE(sync.Start(launch));
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    if (sync.Running()) ++killed_midway;
    sync.Kill();
    const ChildRun again = SyncCommand("work/peoplex.dat", "work/cards");
    ASSERT_EQ(again.exit_status, 0) << again.err;
    const EndState end = EndStateOfWork();
    EXPECT_EQ(end.rows, expected.rows);
    EXPECT_EQ(end.cards, expected.cards);
    EXPECT_EQ(end.state, expected.state);
    for (const char* folder : {"work", "work/cards", "work/.peoplex.sync-trash"}) {
      for (const std::string& name : FolderEntries(folder))
        EXPECT_TRUE(name[0] != '.' || name == ".peoplex.sync" || name == kSyncTrashName)
            << folder << "/" << name << " left behind";
    }
    if (HasFailure()) break;
  }
  RecordProperty("killed_midway", killed_midway);
}

}  // namespace

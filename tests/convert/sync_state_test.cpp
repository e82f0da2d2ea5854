// The sync's state file: every byte of a field comes back as it was written, sections of several
// folders stay apart, and a file of any other shape is refused as damaged rather than taken as
// an empty state, which would pair everything afresh.
#include "convert/io/sync_state.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/scratch_folder.h"

namespace {

void PutText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(SyncState, EveryByteOfEveryFieldComesBack) {
  ScratchFolder folder;
  std::string every_byte;
  for (int byte = 0; byte < 256; ++byte) every_byte += static_cast<char>(byte);
  const SyncState written = {
      {"/home/ana/contacts/phone book",
       {{"a b%.vcf", "uid\twith tab", {every_byte, "", "%41", "\n"}}, {"x.vcf", "", {"", "", "", ""}}}},
      {"/srv/other", {{"y.vcf", "y", {"Novak Ana", "Ljubljana", "", "01 234"}}}},
  };
  PutText(".peoplex.sync", SyncStateText(written));
  SyncState read;
  std::string error;
  ASSERT_TRUE(ReadSyncState(".peoplex.sync", read, error)) << error;
  ASSERT_EQ(read.size(), written.size());
  for (const auto& [vdir, entries] : written) {
    ASSERT_EQ(read[vdir].size(), entries.size()) << vdir;
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(read[vdir][i].file, entries[i].file);
      EXPECT_EQ(read[vdir][i].uid, entries[i].uid);
      EXPECT_EQ(read[vdir][i].fields, entries[i].fields);
    }
  }
  const std::string text = SyncStateText(written);
  EXPECT_EQ(text.find_first_of(std::string("\r\0", 2) + "\x80"), std::string::npos) << "plain ASCII";
}

TEST(SyncState, AStateCutShortAtAnyByteIsRefused) {
  ScratchFolder folder;
  const SyncState written = {
      {"/x", {{"a.vcf", "a", {"Novak Ana", "", "", "01"}}, {"b.vcf", "b", {"Kos Bor", "", "", ""}}}}};
  const std::string text = SyncStateText(written);
  for (size_t size = 0; size < text.size(); ++size) {
    PutText(".peoplex.sync", text.substr(0, size));
    SyncState read;
    std::string error;
    EXPECT_FALSE(ReadSyncState(".peoplex.sync", read, error)) << size << " bytes";
  }
  // The state of the earlier version, without its end mark, is still read.
  PutText(".peoplex.sync", "peoplex-sync 1\nvdir\t/x\ncard\ta.vcf\ta\tNovak%20Ana\t\t\t01\n");
  SyncState read;
  std::string error;
  ASSERT_TRUE(ReadSyncState(".peoplex.sync", read, error)) << error;
  EXPECT_EQ(read["/x"].size(), 1u);
}

TEST(SyncState, AMissingFileIsAnEmptyStateAndADamagedOneIsRefused) {
  ScratchFolder folder;
  SyncState state;
  std::string error;
  EXPECT_TRUE(ReadSyncState(".peoplex.sync", state, error));
  EXPECT_TRUE(state.empty());
  const char* damaged[] = {
      "",
      "peoplex-sync 2\n",
      "peoplex-sync 1\ncard\ta.vcf\tu\tn\tc\ta\tt\n",               // a card before any folder
      "peoplex-sync 1\nvdir\t/x\ncard\ta.vcf\tu\tn\tc\ta\n",        // a field missing
      "peoplex-sync 1\nvdir\t/x\ncard\ta.vcf\tu\tn%4\tc\ta\tt\n",   // a cut escape
      "peoplex-sync 1\nvdir\t/x\ncard\ta.vcf\tu\tn%G1\tc\ta\tt\n",  // not hex
      "peoplex-sync 1\nvdir\t/x\nsomething else\n",
      // Cut short, or with a line too many.
      "peoplex-sync 2\nvdir\t/x\ncard\ta.vcf\tu\tn\tc\ta\tt\n",
      "peoplex-sync 2\nvdir\t/x\ncard\ta.vcf\tu\tn\tc\ta\tt\nend\t2\n",
      "peoplex-sync 2\nvdir\t/x\ncard\ta.vcf\tu\tn\tc\ta\tt\nend\t1\nvdir\t/y\n",
  };
  for (const char* text : damaged) {
    PutText(".peoplex.sync", text);
    error.clear();
    EXPECT_FALSE(ReadSyncState(".peoplex.sync", state, error)) << text;
    EXPECT_NE(error.find("the sync state is damaged"), std::string::npos) << text;
  }
}

}  // namespace

#include "store/contact_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/io_status.h"
#include "store/data_file.h"
#include "tests/support/contact_rows.h"
#include "tests/support/scratch_folder.h"

namespace {

TEST(SortByName, GivesTheDocumentedOrders) {
  struct Case {
    const char* what;
    std::vector<Row> before;
    std::vector<Row> after;
  };
  const Case cases[] = {
      {"empty table", {}, {}},
      {"one contact", {"Solo|s|s st|1"}, {"Solo|s|s st|1"}},
      {"B, A, C", {"B|b|b st|2", "A|a|a st|1", "C|c|c st|3"}, {"A|a|a st|1", "B|b|b st|2", "C|c|c st|3"}},
      {"two equal names swap", {"A|x|x st|1", "A|y|y st|2"}, {"A|y|y st|2", "A|x|x st|1"}},
      {"three equal names", {"A|x||", "A|y||", "A|z||"}, {"A|y||", "A|z||", "A|x||"}},
      {"bytes, case and prefixes",
       {"novak|||", "\x80ra|||", "Novak|||", "|||", "Nov|||", "Zed|||"},
       {"|||", "Nov|||", "Novak|||", "Zed|||", "novak|||", "\x80ra|||"}},
  };
  for (const Case& c : cases) {
    FillTable(c.before);
    SortByName();
    EXPECT_EQ(TableRows(), c.after) << c.what;
  }
}

TEST(SortByName, FullTableEndsAscendingWithTheSameContacts) {
  std::vector<Row> rows;
  uint32_t seed = 12345;
  for (int i = 0; i < kMaxContacts; ++i) {
    seed = seed * 1103515245u + 12345u;
    // Few distinct names, so that equal names meet; the tel keeps each contact unique.
    rows.push_back(std::string(1, static_cast<char>('A' + (seed >> 16) % 7)) + "||" + "|" +
                   std::to_string(i));
  }
  FillTable(rows);
  SortByName();
  for (int p = 2; p <= Count; ++p) {
    EXPECT_FALSE(ContactTable.Names[p] < ContactTable.Names[p - 1]) << "positions " << p - 1 << " and " << p;
  }
  std::vector<Row> sorted_before = rows;
  std::vector<Row> sorted_after = TableRows();
  std::sort(sorted_before.begin(), sorted_before.end());
  std::sort(sorted_after.begin(), sorted_after.end());
  EXPECT_EQ(sorted_after, sorted_before);
}

TEST(Equal, ComparesAllFourFields) {
  struct Case {
    Row other;
    bool equal;
  };
  const Case cases[] = {
      {"Novak Ana|Kranj|Main 1|555", true},   {"Novak Ana |Kranj|Main 1|555", false},
      {"Novak Ana|kranj|Main 1|555", false},  {"Novak Ana|Kranj|Main 2|555", false},
      {"Novak Ana|Kranj|Main 1|5550", false},
  };
  for (const Case& c : cases) {
    // Position 2 first holds a longer text, so stale bytes lie behind its lengths.
    SetPosition(1, "Novak Ana|Kranj|Main 1|555");
    SetPosition(2, "Novak Ana Maria|Kranjska Gora|Main 1234|5551234");
    SetPosition(2, c.other);
    EXPECT_EQ(Equal(1, 2), c.equal) << c.other;
  }
}

TEST(DeleteContact, LastFillsTheGapThenSortAndSave) {
  struct Case {
    const char* what;
    std::vector<Row> before;
    int position;
    std::vector<Row> after;
  };
  const Case cases[] = {
      {"the only contact", {"A|a|a st|1"}, 1, {}},
      {"the first-sorting one", {"A|a||", "B|b||", "C|c||", "D|d||"}, 1, {"B|b||", "C|c||", "D|d||"}},
      {"the last position, nothing copied", {"A|a||", "B|b||", "C|c||"}, 3, {"A|a||", "B|b||"}},
      {"a middle one of an unsorted table",
       {"D|d||", "B|b||", "A|a||", "C|c||"},
       2,
       {"A|a||", "C|c||", "D|d||"}},
      {"three equal names", {"A|x||", "A|y||", "A|z||"}, 1, {"A|y||", "A|z||"}},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    FillTable(c.before);
    DeleteContact(c.position);
    EXPECT_EQ(ProbeIo(), 0) << c.what;
    EXPECT_EQ(TableRows(), c.after) << c.what;
    EXPECT_EQ(FileBytes(kDataFileName).size(), c.after.size() * kRecordSizeBytes) << c.what;
    EXPECT_EQ(FileRows(), c.after) << c.what;
    CloseDataFile();
    EXPECT_EQ(ProbeIo(), 0) << c.what;
  }
}

}  // namespace

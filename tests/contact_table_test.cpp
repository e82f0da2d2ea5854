// The contact table in memory: the sort by name against the selection sort it is defined as, the
// comparison of contacts, and deletion with the save that follows.
#include "store/contact_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/program/io_status.h"
#include "store/data_file.h"
#include "tests/support/contact_rows.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace std::string_literals;

TEST(ContactTableSortByName, GivesTheDocumentedOrders) {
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

TEST(ContactTableSortByName, FullTableEndsAscendingWithTheSameContacts) {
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

// The selection sort exactly as the table's order is defined: for j from the last position down to
// 2, the first of the largest names in 1..j is swapped with position j, also onto itself.
std::vector<Row> SelectionSorted(std::vector<Row> rows) {
  const auto name_of = [](const Row& row) {
    NameText name;
    name.Assign(row.substr(0, row.find('|')));
    return name;
  };
  for (int j = static_cast<int>(rows.size()); j >= 2; --j) {
    int k = 1;
    for (int i = 2; i <= j; ++i) {
      if (name_of(rows[k - 1]) < name_of(rows[i - 1])) k = i;
    }
    std::swap(rows[k - 1], rows[j - 1]);
  }
  return rows;
}

// Random tables of every size, drawn from small sets of names so that equal names, names that are
// prefixes of each other, names that agree in their first eight bytes and bytes above 127 meet
// often; the tel tells each contact apart. The permutation must be the selection sort's.
TEST(ContactTableSortByName, GivesTheSelectionSortsPermutationOnRandomTables) {
  const std::vector<std::string> name_sets[] = {
      {"A", "B"},
      {"Novak", "novak", "Nov", "Novak Jan", "Novak Jana", "", "\x80ra"},
      {"Svobodova Eva", "Svobodova Eva ", "Svobodov", "Svobodova", "Svobodova\x01", "Svobodo", "Svobodo\0"s},
      {"Kral Petr", "Kral Pavel", "Dvorak Jan", "Horak Ivan", "Benes Karel", "Zeman Tomas", "Fiala Ota",
       "Cerny Adam", "Marek Jiri", "Hajek Lukas", "Kucera Josef", "\xff\xfe", "kral petr"},
  };
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    std::mt19937 random(seed);
    const std::vector<std::string>& names = name_sets[seed % std::size(name_sets)];
    const int count = seed % 10 == 0 ? kMaxContacts : static_cast<int>(random() % (kMaxContacts + 1));
    std::vector<Row> rows;
    for (int i = 0; i < count; ++i) {
      std::string name = names[random() % names.size()];
      // A name longer than 28 bytes keeps its first 28, like every assignment to the table.
      if (random() % 8 == 0) name += std::string(random() % 30, 'x');
      rows.push_back(name + "|c" + std::to_string(random() % 3) + "||" + std::to_string(i));
    }
    std::vector<Row> stored;
    FillTable(rows);
    stored = TableRows();
    SortByName();
    ASSERT_EQ(TableRows(), SelectionSorted(stored)) << "seed " << seed << ", " << count << " contacts";
  }
}

TEST(ContactTableEqual, ComparesAllFourFields) {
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

TEST(ContactTableDelete, LastFillsTheGapThenSortAndSave) {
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
    EXPECT_EQ(ReadFileBytes(kDataFileName).size(), c.after.size() * kRecordSizeBytes) << c.what;
    EXPECT_EQ(FileRows(), c.after) << c.what;
    CloseDataFile();
    EXPECT_EQ(ProbeIo(), 0) << c.what;
  }
}

}  // namespace

// A contact as a value: its equality, its way in and out of a table position, the look-up of the
// first position with a name or number, and the record codec, without the data file.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

#include "store/contact_table.h"
#include "store/data_file.h"

namespace {

const Contact kNovak = MakeContact("Novak Ana", "Kranj", "Main 1", "555");

TEST(ContactValue, EqualMeansAllFourFieldsEqual) {
  struct Case {
    const char* what;
    Contact other;
    bool equal;
  };
  // Assigned over longer texts, so that stale bytes lie behind the lengths of the equal one.
  Contact stale = MakeContact("Novak Ana Maria", "Kranjska Gora", "Main 1234", "5551234");
  stale.Name.Assign("Novak Ana");
  stale.City.Assign("Kranj");
  stale.Address.Assign("Main 1");
  stale.Tel.Assign("555");
  const Case cases[] = {
      {"the same texts over stale bytes", stale, true},
      {"a trailing space in the name", MakeContact("Novak Ana ", "Kranj", "Main 1", "555"), false},
      {"the case of the city", MakeContact("Novak Ana", "kranj", "Main 1", "555"), false},
      {"another address", MakeContact("Novak Ana", "Kranj", "Main 2", "555"), false},
      {"a longer number", MakeContact("Novak Ana", "Kranj", "Main 1", "5550"), false},
      {"no number", MakeContact("Novak Ana", "Kranj", "Main 1", ""), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kNovak == c.other, c.equal) << c.what;
    EXPECT_EQ(c.other == kNovak, c.equal) << c.what;
  }
}

TEST(ContactValue, PutAndReadBackAtAPositionOfEitherTable) {
  PutContact(ContactTable, 7, MakeContact("Longer name here", "Longer city", "Longer address", "123456789"));
  PutContact(ContactTable, 7, kNovak);
  EXPECT_EQ(ContactAt(ContactTable, 7), kNovak);
  CopyContact(ContactTable, 7, ResultTable, 300);
  EXPECT_EQ(ContactAt(ResultTable, 300), kNovak);
  EXPECT_EQ(ResultTable.Names[300].View(), "Novak Ana");
  EXPECT_EQ(ResultTable.Tels[300].View(), "555");
  // Equal(p, q) of the contact table agrees with the equality of the values.
  PutContact(ContactTable, 8, kNovak);
  EXPECT_TRUE(Equal(7, 8));
  PutContact(ContactTable, 8, MakeContact("Novak Ana", "Kranj", "Main 1", "556"));
  EXPECT_FALSE(Equal(7, 8));
}

// The table for every case: Count 4 with one more contact behind Count, which must never be found.
void FillLookUpTable() {
  const Contact contacts[] = {
      MakeContact("Novak", "a", "", "111"),  MakeContact("Novak Jan", "b", "", "222"),
      MakeContact("novak", "c", "", "111"),  MakeContact("Novak", "d", "", "333"),
      MakeContact("Behind", "e", "", "999"),
  };
  for (int p = 1; p <= 5; ++p) PutContact(ContactTable, p, contacts[p - 1]);
  Count = 4;
}

// Each case: the look-up's answer, then the position it must be.
TEST(ContactValue, LookUpsFindTheFirstEqualTextFromTheGivenPositionUpToCount) {
  FillLookUpTable();
  const auto name = [](const char* text, int from = 1) { return FirstWithName(NameText::Of(text), from); };
  const auto tel = [](const char* text) { return FirstWithTel(TelText::Of(text)); };
  const std::pair<int, int> cases[] = {
      {name("Novak"), 1},
      {name("Novak", 2), 4},
      {name("Novak", 5), kNoPosition},
      {name("novak"), 3},
      {name("Novak Jan"), 2},
      {name("Nov"), kNoPosition},
      {name("Behind"), kNoPosition},
      {name(""), kNoPosition},
      {tel("111"), 1},
      {tel("333"), 4},
      {tel("22"), kNoPosition},
      {tel("999"), kNoPosition},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].first, cases[i].second) << "case " << i;
  Count = 0;
  EXPECT_EQ(name("Novak"), kNoPosition) << "an empty table";
}

TEST(ContactValue, RecordCodecGivesBackTheContact) {
  Contact stale = MakeContact("Novak Ana Maria Kovac", "Kranjska Gora", "Main Street 1234", "0038641555");
  stale.Name.Assign("Novak Ana");
  const Contact cases[] = {
      Contact{},
      kNovak,
      stale,
      MakeContact(std::string(28, 'N'), std::string(22, 'C'), std::string(35, 'A'), std::string(15, 'T')),
      MakeContact("\x80\xff byte", "", "\x01", " "),
  };
  for (const Contact& contact : cases) {
    uint8_t record[kRecordSizeBytes];
    EncodeRecord(contact, record);
    EXPECT_EQ(DecodeRecord(record), contact) << contact.Name.View();
  }
}

}  // namespace

// The sync's plan on values: the data file's contacts, the folder's cards and the last sync's
// state in; the data file, the card writes, the state and the report out. A small folder in
// memory carries one plan's writes into the next sync, as the files would. Each change on each
// side, both sides at once, a deletion against a change.
#include <gtest/gtest.h>

#include <functional>

#include "tests/convert/sync_support.h"

namespace {

using namespace sync_test;

const std::string kPhoneCardFile = "phone-0001.vcf";
const std::string kRevision = "20270101T000000Z";

std::string PhoneCard() {
  return TextOf(std::string(PEOPLEX_CONVERT_DATA_DIR) + "/phone-card-photo-emails-note-two-numbers.vcf");
}

// The phone's card's fields as Peoplex takes them: its number is too long with its spaces.
const Row kAda = {"Lovelace Ada", "London", "12 St James's Square", "+442079460001"};
const Row kBabbage = {"Babbage Charles", "London", "1 Dorset Street", "+44 20 0000"};

ContactFields FieldsOf(const Row& row) {
  return {ToCodePageText(row.name, NameText::kMaxLength).bytes,
          ToCodePageText(row.city, CityText::kMaxLength).bytes,
          ToCodePageText(row.address, AddressText::kMaxLength).bytes,
          ToCodePageText(row.tel, TelText::kMaxLength).bytes};
}

// Both sides and the state, as one sync leaves them for the next.
struct Sides {
  std::vector<ContactFields> contacts;
  std::vector<VdirFile> files;  // sorted by name, as a folder is read
  std::vector<SyncEntry> entries;
};

SyncPlan Plan(const Sides& sides) { return PlanSync(sides.contacts, sides.files, sides.entries, kRevision); }

Sides Applied(Sides sides, const SyncPlan& plan) {
  sides.contacts = plan.contacts;
  sides.entries = plan.entries;
  for (const CardWrite& write : plan.card_writes) {
    std::erase_if(sides.files, [&](const VdirFile& file) { return file.name == write.file; });
    if (!write.bytes.empty()) sides.files.push_back({write.file, write.bytes, {}, {}});
  }
  std::sort(sides.files.begin(), sides.files.end(),
            [](const VdirFile& a, const VdirFile& b) { return a.name < b.name; });
  return sides;
}

std::vector<Row> ContactRows(const Sides& sides) {
  std::vector<Row> rows;
  for (const ContactFields& contact : sides.contacts) rows.push_back(RowOf(contact));
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::vector<Row> CardRows(const Sides& sides) {
  std::vector<Row> rows;
  for (const VdirFile& file : sides.files) rows.push_back(RowOf(ReadCard(file.bytes).fields));
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::string Report(const SyncPlan& plan) {
  std::string text;
  for (const std::string& line : plan.lines) text += line + "\n";
  return text + SyncSummary(plan.counts, plan.lines.size()) + "\n";
}

void Replace(std::vector<Row>& rows, const Row& from, const Row& to) {
  const auto found = std::find(rows.begin(), rows.end(), from);
  ASSERT_NE(found, rows.end()) << from;
  *found = to;
}

void EditCard(Sides& sides, const std::string& file, const std::string& from, const std::string& to) {
  for (VdirFile& card : sides.files) {
    if (card.name != file) continue;
    const size_t at = card.bytes.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    card.bytes.replace(at, from.size(), to);
  }
}

void DeleteCard(Sides& sides, const std::string& file) {
  std::erase_if(sides.files, [&](const VdirFile& card) { return card.name == file; });
}

// One change on one side or both after a first sync of Ada's phone card and Babbage's record.
struct Scenario {
  const char* what;
  std::function<void(std::vector<Row>&)> in_peoplex;
  std::function<void(Sides&)> in_folder;
  std::vector<Row> rows_after;  // both the data file and the folder's cards, sorted
  const char* reported;         // a line the sync prints (the summary included); empty: none needed
};

TEST(SyncPlan, EachChangeReachesTheOtherSideAndAClashIsSettledByTheRule) {
  const Row ada_new_tel = With(kAda, &Row::tel, "+44 20 7946 099");
  const Row ada_in_bath = With(kAda, &Row::city, "Bath");
  const Row ada_married = With(kAda, &Row::name, "King Ada");
  auto city_to_bath = [](Sides& sides) { EditCard(sides, kPhoneCardFile, ";London;;SW1Y", ";Bath;;SW1Y"); };
  const Scenario scenarios[] = {
      {"Peoplex changes a number",
       [&](auto& rows) { Replace(rows, kAda, ada_new_tel); },
       [](Sides&) {},
       {kBabbage, ada_new_tel},
       ""},
      {"the phone changes a city", [](auto&) {}, city_to_bath, {kBabbage, ada_in_bath}, ""},
      {"Peoplex changes the name",
       [&](auto& rows) { Replace(rows, kAda, ada_married); },
       [](Sides&) {},
       {kBabbage, ada_married},
       ""},
      {"Peoplex deletes",
       [](auto& rows) { std::erase(rows, kAda); },
       [](Sides&) {},
       {kBabbage},
       "phone-0001.vcf: \"Lovelace Ada\": card deleted, it held a photo, 2 e-mails, a note, a birthday, 1 "
       "other "
       "number, 1 other address, an organisation, 2 other properties; kept in "
       ".peoplex.sync-trash/20270101T000000Z-phone-0001.vcf"},
      {"the phone deletes",
       [](auto&) {},
       [](Sides& sides) { DeleteCard(sides, kPhoneCardFile); },
       {kBabbage},
       ""},
      {"both change other fields",
       [&](auto& rows) { Replace(rows, kAda, ada_new_tel); },
       city_to_bath,
       {kBabbage, With(ada_new_tel, &Row::city, "Bath")},
       ""},
      {"both change the number alike",
       [&](auto& rows) { Replace(rows, kAda, ada_new_tel); },
       [](Sides& sides) { EditCard(sides, kPhoneCardFile, "+44 20 7946 0001", "+44 20 7946 099"); },
       {kBabbage, ada_new_tel},
       "Nothing to sync: both sides agree."},
      {"both change the number, each its own way",
       [&](auto& rows) { Replace(rows, kAda, ada_new_tel); },
       [](Sides& sides) { EditCard(sides, kPhoneCardFile, "+44 20 7946 0001", "+44 20 7946 055"); },
       {kBabbage, With(kAda, &Row::tel, "+44 20 7946 055"), ada_new_tel},
       "changed in Peoplex and in the folder; the card's version is kept and Peoplex's (\"Lovelace Ada\", "
       "\"London\", \"12 St James's Square\", \"+44 20 7946 099\") is kept as another contact"},
      {"the phone deletes what Peoplex changed",
       [&](auto& rows) { Replace(rows, kAda, ada_new_tel); },
       [](Sides& sides) { DeleteCard(sides, kPhoneCardFile); },
       {kBabbage, ada_new_tel},
       "the card was deleted, but the contact was changed in Peoplex; kept, with a new card"},
      {"Peoplex deletes what the phone changed",
       [](auto& rows) { std::erase(rows, kAda); },
       city_to_bath,
       {kBabbage, ada_in_bath},
       "deleted in Peoplex but changed in the folder; added back"},
      {"Peoplex adds one",
       [](auto& rows) {
         rows.push_back({"Somerville Mary", "", "", ""});
       },
       [](Sides&) {},
       {kBabbage, {"Somerville Mary", "", "", ""}, kAda},
       ""},
  };
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.what);
    Sides first{{FieldsOf(kBabbage)}, {{kPhoneCardFile, PhoneCard(), {}, {}}}, {}};
    Sides sides = Applied(first, Plan(first));

    std::vector<Row> rows = ContactRows(sides);
    scenario.in_peoplex(rows);
    sides.contacts.clear();
    for (const Row& row : rows) sides.contacts.push_back(FieldsOf(row));
    scenario.in_folder(sides);
    const SyncPlan plan = Plan(sides);
    sides = Applied(sides, plan);
    std::vector<Row> expected = scenario.rows_after;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ContactRows(sides), expected) << Report(plan);
    EXPECT_EQ(CardRows(sides), expected) << Report(plan);
    if (scenario.reported[0] != '\0') {
      EXPECT_NE(Report(plan).find(scenario.reported), std::string::npos) << Report(plan);
    }
    EXPECT_EQ(Report(Plan(sides)), "Nothing to sync: both sides agree.\n")
        << "the next sync finds both sides agreeing";
  }
}

void RenameCard(Sides& sides, const std::string& from, const std::string& to) {
  for (VdirFile& card : sides.files) {
    if (card.name == from) card.name = to;
  }
  std::sort(sides.files.begin(), sides.files.end(),
            [](const VdirFile& a, const VdirFile& b) { return a.name < b.name; });
}

// The phone's card stays the card of its contact (its photo, e-mails, note and birthday kept)
// when it is renamed, downloaded afresh, or its contact edited in Peoplex beyond its name.
TEST(SyncPlan, ACardStaysItsContactsUnderAnyNameAndAfterAnyEdit) {
  struct Case {
    const char* what;
    Row ada_now;  // what Peoplex makes of Ada
    std::function<void(Sides&)> in_folder;
    std::string phone_card_now;  // where the phone's card is after the sync
  };
  const Row ada_new_tel = With(kAda, &Row::tel, "+44 20 7946 099");
  const Case cases[] = {
      {"renamed", ada_new_tel, [](Sides& sides) { RenameCard(sides, kPhoneCardFile, "b9d1e0.vcf"); },
       "b9d1e0.vcf"},
      {"every card downloaded afresh under a new name", ada_new_tel,
       [](Sides& sides) {
         for (VdirFile& card : sides.files) card.name = "new-" + card.name;
       },
       "new-" + kPhoneCardFile},
      {"name, city and number changed at once, the street kept",
       {"King Ada", "Bath", "12 St James's Square", "+44 1225 1"},
       [](Sides&) {},
       kPhoneCardFile},
      {"every field changed, the one contact gone and the one new",
       {"Byron Ada", "Bath", "1 Royal Crescent", "0"},
       [](Sides&) {},
       kPhoneCardFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sides first{{FieldsOf(kBabbage)}, {{kPhoneCardFile, PhoneCard(), {}, {}}}, {}};
    Sides sides = Applied(first, Plan(first));
    for (ContactFields& contact : sides.contacts) {
      if (RowOf(contact) == kAda) contact = FieldsOf(c.ada_now);
    }
    c.in_folder(sides);
    const SyncPlan plan = Plan(sides);
    sides = Applied(sides, plan);
    EXPECT_EQ(ContactRows(sides), (std::vector<Row>{kBabbage, c.ada_now})) << Report(plan);
    EXPECT_EQ(CardRows(sides), (std::vector<Row>{kBabbage, c.ada_now})) << Report(plan);
    const auto phone = std::find_if(sides.files.begin(), sides.files.end(),
                                    [&](const VdirFile& file) { return file.name == c.phone_card_now; });
    ASSERT_NE(phone, sides.files.end()) << Report(plan);
    for (const char* kept : {"PHOTO;ENCODING=b", "EMAIL;TYPE=HOME", "NOTE:", "BDAY:1815-12-10"})
      EXPECT_NE(phone->bytes.find(kept), std::string::npos) << kept << " lost: " << phone->bytes;
    EXPECT_EQ(Report(Plan(sides)), "Nothing to sync: both sides agree.\n");
  }
}

TEST(CardRewrite, ANameOrNumberIsWrittenAsAPhoneCanUseIt) {
  struct Case {
    const char* card_name;  // the card's N and FN lines
    Row was, now;
    const char* rewritten;  // the same lines after the rename
  };
  const Case cases[] = {
      {"N:King;Martin;Luther;Dr.;Jr.\r\nFN:Dr. Martin King Jr.\r\n",
       {"King Martin", "", "", ""},
       {"King Martin Luther", "", "", ""},
       "N:King;Martin Luther;;Dr.;Jr.\r\nFN:Dr. Martin Luther King Jr.\r\n"},
      {"N:;Cher;;;\r\nFN:Cher\r\n", {"Cher", "", "", ""}, {"Bono", "", "", ""}, "N:;Bono;;;\r\nFN:Bono\r\n"},
      // A vCard 4 number is a tel: URI, which has no spaces; the field's trailing space is not written.
      {"N:Kos;Bor;;;\r\nFN:Bor Kos\r\nTEL;VALUE=uri:tel:+49-800-1234567\r\n",
       {"Kos Bor", "", "", "+49 800 1234567"},
       {"Kos Bor", "", "", "+49 800 7654321"},
       "N:Kos;Bor;;;\r\nFN:Bor Kos\r\nTEL;VALUE=uri:tel:+49-800-7654321\r\n"},
      {"N:Kos;Bor;;;\r\nFN:Bor Kos\r\nTEL:+49 171 234 56 99\r\n",
       {"Kos Bor", "", "", "+491712345699"},
       {"Kos Bor", "", "", "+49 171 234 56 "},
       "N:Kos;Bor;;;\r\nFN:Bor Kos\r\nTEL:+49 171 234 56\r\n"},
      {"N:;Cher;;;\r\nFN:Cher\r\n",
       {"Cher", "", "", ""},
       {"Sarkisian Cher", "", "", ""},
       "N:Sarkisian;Cher;;;\r\nFN:Cher Sarkisian\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card_name);
    const std::string card = std::string("BEGIN:VCARD\r\nVERSION:3.0\r\n") + c.card_name + "END:VCARD\r\n";
    const std::string rewritten =
        RewrittenCard(card, ReadCard(card), FieldsOf(c.was), FieldsOf(c.now), kRevision);
    EXPECT_EQ(rewritten, std::string("BEGIN:VCARD\r\nVERSION:3.0\r\n") + c.rewritten + "REV:" + kRevision +
                             "\r\nEND:VCARD\r\n");
  }
}

// A directory of exactly kMaxContacts: what the rules would keep as one more contact is named and
// not kept, so that no card stands for a contact the data file cannot hold.
TEST(SyncPlan, AtAFullDirectoryNothingIsKeptPastTheLimit) {
  Sides first{{}, {{kPhoneCardFile, PhoneCard(), {}, {}}}, {}};
  for (int i = 1; i < kMaxContacts; ++i)
    first.contacts.push_back(FieldsOf({"Filler " + std::to_string(1000 + i), "", "", ""}));
  Sides sides = Applied(first, Plan(first));
  ASSERT_EQ(sides.contacts.size(), static_cast<size_t>(kMaxContacts));
  for (ContactFields& contact : sides.contacts) {
    if (RowOf(contact) == kAda) contact = FieldsOf(With(kAda, &Row::tel, "+44 20 7946 099"));
  }
  EditCard(sides, kPhoneCardFile, "+44 20 7946 0001", "+44 20 7946 055");
  const SyncPlan plan = Plan(sides);
  sides = Applied(sides, plan);
  EXPECT_EQ(sides.contacts.size(), static_cast<size_t>(kMaxContacts));
  EXPECT_EQ(sides.files.size(), static_cast<size_t>(kMaxContacts));
  EXPECT_NE(Report(plan).find("+44 20 7946 099\") is not kept: the directory holds 300"), std::string::npos)
      << Report(plan).substr(0, 400);
}

// Peoplex edits Ada's number and adds another "Lovelace Ada": the phone's card is the edited one's.
TEST(SyncPlan, OfTwoCandidatesTheOneAgreeingInMoreFieldsKeepsTheCard) {
  Sides first{{FieldsOf(kBabbage)}, {{kPhoneCardFile, PhoneCard(), {}, {}}}, {}};
  Sides sides = Applied(first, Plan(first));
  const Row ada_new_tel = With(kAda, &Row::tel, "+44 20 7946 099");
  const Row another_ada = {"Lovelace Ada", "", "", ""};
  sides.contacts = {FieldsOf(another_ada), FieldsOf(kBabbage), FieldsOf(ada_new_tel)};
  sides = Applied(sides, Plan(sides));
  const auto phone = std::find_if(sides.files.begin(), sides.files.end(),
                                  [](const VdirFile& file) { return file.name == kPhoneCardFile; });
  ASSERT_NE(phone, sides.files.end());
  EXPECT_EQ(RowOf(ReadCard(phone->bytes).fields), ada_new_tel);
  EXPECT_EQ(CardRows(sides), ContactRows(sides));
}

}  // namespace

// The exporters: lines folded at 75 octets and never inside a character, the name split so that
// the import's rule gives it back, and CSV quoting only where RFC 4180 needs it.
#include "convert/mapping/contact_export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/mapping/contact_mapping.h"
#include "convert/mapping/vcard_card.h"
#include "convert/model/text_encoding.h"
#include "convert/vcard/vcard_reader.h"
#include "store/contact_table.h"

namespace {

// Fills the one global table that the exporters read, from position 1, as Count is raised before
// each write. Slots behind Count keep whatever an earlier test left there, so Count alone marks
// the end of the contacts.
void SetTable(std::initializer_list<Contact> contacts) {
  Count = 0;
  for (const Contact& contact : contacts) {
    ++Count;
    ContactTable.Names[Count].Assign(contact.Name);
    ContactTable.Cities[Count].Assign(contact.City);
    ContactTable.Addresses[Count].Assign(contact.Address);
    ContactTable.Tels[Count].Assign(contact.Tel);
  }
}

// Defaults are "" rather than {}: an empty view may carry no pointer at all.
Contact Make(std::string_view name, std::string_view city = "", std::string_view address = "",
             std::string_view tel = "") {
  // The texts go in byte for byte, so a caller writes letters beyond ASCII in code page 437: \xA0
  // for á, \xA1 for í.
  Contact contact;
  contact.Name.Assign(name);
  contact.City.Assign(city);
  contact.Address.Assign(address);
  contact.Tel.Assign(tel);
  return contact;
}

// The number counts copies, not octets: 34 times "═", of three octets each, makes 102 octets.
std::string Repeated(std::string_view text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// The mask keeps the top two bits, which are 10 in each octet of a UTF-8 character after its
// first. "ř" is C5 99: C5 gives C0, a lead, and 99 gives 80, a follower.
bool IsUtf8Follower(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Cuts the folded text at its line ends, checks each piece, then joins the pieces again and
// compares them with the input, so a fold can neither lose nor add an octet.
TEST(ContactExport, LongLinesFoldAt75OctetsAndNeverInsideACharacter) {
  struct Case {
    const char* what;
    std::string line;
    size_t physical_lines;
  };
  // A continuation line spends one of its 75 octets on the leading space. The 206 octets of plain
  // text therefore go out as 75, 74 and 57, which is three lines. In "ADR:;;x" plus "═", 22
  // characters end at octet 73 and the next one covers 74 to 76, so the fold has to come after 73.
  const Case cases[] = {
      {"lone lead bytes are no characters to keep whole",
       "ADR:;;" + std::string(60, 'a') + std::string(30, '\xE2') + ";x;;;", 2},
      {"the 75th octet ends a character", "ADR:;;" + std::string(69, 'a') + Repeated("ř", 20), 2},
      {"the 75th octet is the middle of three", "ADR:;;x" + Repeated("═", 34) + ";;;", 2},
      {"the 75th octet is the second of two", "FN:" + std::string(71, 'a') + Repeated("ř", 10), 2},
      {"two continuation lines of plain text", "ADR:;;" + std::string(200, 'a'), 3},
      {"two continuation lines, each cut inside a character",
       "ADR:;;" + Repeated("═", 35) + ";" + Repeated("▒", 22) + ";;;", 3},
      {"exactly 75 octets stay one line", "TEL:" + std::string(71, '1'), 1},
      {"76 octets make a continuation", "TEL:" + std::string(72, '1'), 2},
  };
  for (const Case& c : cases) {
    const std::string folded = FoldedLine(c.line);
    std::vector<std::string> physical;
    for (size_t start = 0; start < folded.size();) {
      const size_t end = folded.find("\r\n", start);
      // The last line needs its CRLF too. The check must stop the test: npos + 2 wraps round to 1,
      // and the loop would never end.
      ASSERT_NE(end, std::string::npos) << c.what;
      physical.push_back(folded.substr(start, end - start));
      start = end + 2;
    }
    ASSERT_EQ(physical.size(), c.physical_lines) << c.what << ": " << folded;
    std::string unfolded;
    for (size_t i = 0; i < physical.size(); ++i) {
      const std::string& piece = physical[i];
      EXPECT_LE(piece.size(), 75u) << c.what << ", line " << i + 1 << " has " << piece.size() << " octets";
      // Takes off just the one space that marks a continuation, so that spaces of the text itself
      // survive the joining.
      const std::string text = i == 0 ? piece : piece.substr(1);
      if (i > 0) {
        EXPECT_EQ(piece[0], ' ') << c.what;
        EXPECT_FALSE(!text.empty() && IsUtf8Follower(text[0]))
            << c.what << ": line " << i + 1 << " starts inside a character";
      }
      // The case of lone \xE2 octets is not valid UTF-8 to begin with, so its pieces can't be
      // either and are left out of this check.
      if (IsValidUtf8(c.line)) {
        EXPECT_TRUE(IsValidUtf8(text)) << c.what << ": line " << i + 1 << " is cut inside a character";
      }
      unfolded += text;
    }
    EXPECT_EQ(unfolded, c.line) << c.what;
  }
}

TEST(ContactExport, NameSplitsBeforeItsLastWordSoThatSurnameGivenJoinsBackToIt) {
  const char* names[] = {"Novak Ana", "Novak", "de la Cruz Maria", "Novak  Ana", " Novak", "Novak ",
                         "",          "a b"};
  // Each name goes the whole way round: table, vCard text, the reader, and the joining of the two
  // name parts.
  for (const char* name : names) {
    SetTable({Make(name)});
    const ReadResult read = ReadVcards(VcardFromTable());
    ASSERT_EQ(read.people.size(), 1u) << name;
    const Person& person = read.people[0];
    std::string joined = JoinedName(person.family_name, person.given_name);
    // Both parts are empty only for the contact without a name; then the formatted name stands in,
    // as it does in the import's rule.
    if (joined.empty()) joined = person.formatted_name;
    EXPECT_EQ(joined, name);
    EXPECT_EQ(person.formatted_name, DisplayName(person.family_name, person.given_name))
        << "FN given name first";
  }
  // The round trip can't tell where a name was split, since "García" with "López Ana" joins to the
  // same text. These cases fix the place: the last space that has a word on both sides, so a
  // leading or trailing space stays with its word.
  struct Case {
    const char* name;
    const char* family_name;
    const char* given_name;
  };
  for (const Case& c : {Case{"García López Ana", "García López", "Ana"},
                        Case{"de la Cruz Maria", "de la Cruz", "Maria"}, Case{"Novak  Ana", "Novak ", "Ana"},
                        Case{"Novak Ana ", "Novak", "Ana "}, Case{" Novak", " Novak", ""}}) {
    std::string family_name;
    std::string given_name;
    SplitName(c.name, family_name, given_name);
    EXPECT_EQ(family_name, c.family_name) << c.name;
    EXPECT_EQ(given_name, c.given_name) << c.name;
  }
}

TEST(ContactExport, CardsCarryTheUidsGiven) {
  // The identifiers go to the contacts by position, the first to position 1.
  SetTable({Make("Novak Ana"), Make("Solo")});
  const std::string text = VcardFromTable({"uid-1", "uid-2"});
  EXPECT_NE(text.find("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:uid-1\r\nN:Novak;Ana;;;\r\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("UID:uid-2\r\nN:Solo;;;;\r\nFN:Solo\r\n"), std::string::npos) << text;
}

TEST(ContactExport, VcardCarriesOneAdrAndOneTelAndEscapesText) {
  SetTable({Make("Dvor\xA0k Anton\xA1n", "Praha", "Hlavn\xA1 1, 2; 3", "+420 1"), Make("Solo")});
  // A contact's empty fields leave out their ADR and TEL lines altogether, as the second card
  // shows.
  EXPECT_EQ(VcardFromTable(),
            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Dvorák;Antonín;;;\r\nFN:Antonín Dvorák\r\n"
            "ADR:;;Hlavní 1\\, 2\\; 3;Praha;;;\r\nTEL:+420 1\r\nEND:VCARD\r\n"
            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Solo;;;;\r\nFN:Solo\r\nEND:VCARD\r\n");
}

TEST(ContactExport, CsvQuotesOnlyWhatNeedsIt) {
  // The literal is broken after \x9C because a hex escape takes every hex digit that follows, and
  // the "e" of "ernova" is one. The byte is "£" in code page 437.
  SetTable({Make("Novak Ana", "Ljubljana",
                 "Pre\x9C"
                 "ernova 1, flat \"3\"",
                 "01 234"),
            Make(" x ")});
  // The address is quoted for its comma and its quotes, which are doubled inside. Spaces at the
  // ends of " x " need no quotes.
  EXPECT_EQ(CsvFromTable(),
            "Name,City,Address,Tel\r\nNovak Ana,Ljubljana,\"Pre£ernova 1, flat \"\"3\"\"\",01 234\r\n"
            " x ,,,\r\n");
}

}  // namespace

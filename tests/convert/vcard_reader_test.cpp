// The vCard reader on one small file of each kind that other address books write, and on the
// ways a file can be damaged. Each test checks what the reader hands on, before any mapping.
#include "convert/vcard/vcard_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/files.h"

namespace {

std::string Fixture(const std::string& name) {
  return ReadFileBytes(std::string(PEOPLEX_CONVERT_DATA_DIR) + "/" + name);
}

// The check is an EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
// After a reader error the test therefore goes on, so callers assert the number of people before
// they index into it.
ReadResult ReadFixture(const std::string& name) {
  ReadResult read = ReadVcards(Fixture(name));
  EXPECT_EQ(read.error, "") << name << ":" << read.error_line;
  return read;
}

TEST(VcardReader, PhoneCardWithQuotedPrintableSoftBreaksAndAPhotoToSkip) {
  const ReadResult read = ReadFixture("phone-2.1-quoted-printable-photo.vcf");
  ASSERT_EQ(read.people.size(), 1u);
  const Person& person = read.people[0];
  EXPECT_EQ(person.family_name, "Dvořák");
  EXPECT_EQ(person.given_name, "Antonín");
  EXPECT_EQ(person.formatted_name, "Antonín Dvořák");
  ASSERT_EQ(person.addresses.size(), 1u);
  EXPECT_EQ(person.addresses[0].street, "Náměstí Míru 123") << "the soft break joins the two lines";
  EXPECT_EQ(person.addresses[0].locality, "Nelahozeves");
  ASSERT_EQ(person.phones.size(), 2u) << "the photo's lines are no properties";
  EXPECT_EQ(person.phones[1].number, "+420 777 888");
  // The preferred number stands second and stays there: the reader marks preference in rank and
  // leaves the order alone.
  EXPECT_EQ(person.phones[1].rank, kMostPreferred) << "a bare PREF";
  EXPECT_EQ(person.phones[0].rank, kNotPreferred);
}

TEST(VcardReader, WebMailCardWithGroupsEscapesAndSeveralNumbers) {
  const ReadResult read = ReadFixture("webmail-3.0-groups.vcf");
  ASSERT_EQ(read.people.size(), 2u);
  const Person& person = read.people[0];
  EXPECT_EQ(person.line, 1);
  EXPECT_EQ(person.family_name, "Kowalska");
  EXPECT_EQ(person.given_name, "Zofia");
  ASSERT_EQ(person.phones.size(), 3u) << "item1.TEL counts as a TEL";
  EXPECT_EQ(person.phones[0].number, "+48 22 111 11 11");
  EXPECT_EQ(person.phones[1].rank, kMostPreferred) << "TYPE=pref";
  ASSERT_EQ(person.addresses.size(), 2u);
  EXPECT_EQ(person.addresses[0].street, "ul. Prosta 20, lok. 5") << "an escaped comma";
  EXPECT_EQ(person.addresses[1].locality, "Łódź");
  EXPECT_EQ(person.addresses[1].rank, kMostPreferred);
  EXPECT_EQ(read.people[1].line, 16);
  EXPECT_EQ(read.people[1].formatted_name, "Nguyễn Văn An");
}

// A quoted colon must not end the property's head, nor a quoted semicolon start another parameter.
// Otherwise part of a parameter would end up in the street checked here.
TEST(VcardReader, Version4QuotedParametersMayHoldColonsSemicolonsAndCommas) {
  const ReadResult read = ReadFixture("v4-quoted-parameters.vcf");
  ASSERT_EQ(read.people.size(), 1u);
  const Person& person = read.people[0];
  ASSERT_EQ(person.addresses.size(), 2u);
  EXPECT_EQ(person.addresses[0].street, "Rue de Bruxelles 21b");
  EXPECT_EQ(person.addresses[0].rank, 2);
  EXPECT_EQ(person.addresses[1].locality, "Médan");
  EXPECT_EQ(person.addresses[1].rank, 1);
  ASSERT_EQ(person.phones.size(), 2u);
  EXPECT_EQ(person.phones[0].number, "+33-111223344") << "the tel: of the URI is dropped";
  EXPECT_EQ(person.phones[1].rank, 1);
}

// The lines have to be joined as bytes before the character set is judged. The letter ř, for
// example, is C5 99 in UTF-8, and neither byte is valid text alone.
TEST(VcardReader, AFoldInsideAUtf8CharacterJoinsItsBytes) {
  const ReadResult read = ReadFixture("fold-inside-utf8-character.vcf");
  ASSERT_EQ(read.people.size(), 1u);
  EXPECT_EQ(read.people[0].formatted_name, "Antonín Dvořák");
}

TEST(VcardReader, UnlabelledLatin1IsReadAsWindows1252) {
  const ReadResult read = ReadFixture("latin1-unlabelled.vcf");
  ASSERT_EQ(read.people.size(), 2u);
  EXPECT_EQ(read.people[0].family_name, "Müller");
  EXPECT_EQ(read.people[0].addresses[0].street, "Straße des 17. Juni 1");
  EXPECT_EQ(read.people[0].addresses[0].locality, "Köln");
  // The letters ü, ß and ö have the same bytes in Latin-1 and Windows-1252, so they cannot tell
  // the two apart. 0x8A can, being a control code in Latin-1.
  EXPECT_EQ(read.people[1].family_name, "Škoda") << "0x8A is Windows-1252's S caron";
}

TEST(VcardReader, ValuesKeepTheirCharsetEscapesAndSpaces) {
  struct Case {
    const char* card_line;
    const char* formatted_name;
  };
  // C++ escaping comes on top of the card's own: the first case hands the reader a\, b\; c\\d\ne,
  // where \n is still a backslash and a letter that the reader turns into a line break.
  const Case cases[] = {
      {"FN:a\\, b\\; c\\\\d\\ne", "a, b; c\\d\ne"},
      {"FN: two  spaces ", " two  spaces "},
      {"FN;CHARSET=ISO-8859-1:Jos\xE9", "José"},
      {"FN;CHARSET=UTF-8:Jos\xC3\xA9", "José"},
      {"FN;CHARSET=UTF-8:Jos\xE9", "José"},  // labelled wrongly: still not cut
      {"FN;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1:Jos=E9 =3D x", "José = x"},
      {"fn:lower-case names", "lower-case names"},
      {"item7.FN:grouped", "grouped"},
      {"FN:semi;colon", "semi;colon"},
      // Each logical line finds its own colon, also one that only a continuation brings, and
      // decides on soft line breaks from its own head alone.
      {"F\n N;ENCODING=QUOTED-\n PRINTABLE:Jo=\ns=C3=A9", "José"},
      {"FN:Jo=\n s=", "Jo=s="},
      {"FN;ENCODING=QUOTED-PRINTABLE:a=\nb=\nc", "abc"},
  };
  for (const Case& c : cases) {
    // The card says 3.0 even for the quoted-printable and CHARSET cases, so these are decoded
    // whatever version the card claims.
    const ReadResult read =
        ReadVcards(std::string("BEGIN:VCARD\nVERSION:3.0\n") + c.card_line + "\nEND:VCARD\n");
    ASSERT_EQ(read.people.size(), 1u) << c.card_line;
    EXPECT_EQ(read.people[0].formatted_name, c.formatted_name) << c.card_line;
  }
}

TEST(VcardReader, DamagedTextIsRefusedWithItsLineAndNothingIsKept) {
  struct Case {
    // This owns its text, since Fixture returns a temporary that a plain pointer would outlive.
    std::string text;
    int line;
  };
  const Case cases[] = {
      {Fixture("damaged-card-without-end.vcf"), 5},
      {"BEGIN:VCARD\nFN:a\nBEGIN:VCARD\nEND:VCARD\nEND:VCARD\n", 3},
      {"BEGIN:VCARD\nFN:a\nEND:VCARD\nEND:VCARD\n", 4},
      {"BEGIN:VCARD\nFN:a\nno colon here\nEND:VCARD\n", 3},
      {"FN:outside\n", 1},
      {"BEGIN:VCALENDAR\nEND:VCALENDAR\n", 1},
  };
  for (const Case& c : cases) {
    const ReadResult read = ReadVcards(c.text);
    EXPECT_NE(read.error, "") << c.text;
    EXPECT_EQ(read.error_line, c.line) << c.text;
    EXPECT_TRUE(read.people.empty()) << c.text;
  }
}

TEST(VcardReader, ManyCardsBlankLinesAndAByteOrderMark) {
  const ReadResult read =
      ReadVcards("\xEF\xBB\xBF\r\nBEGIN:VCARD \r\nFN:a\r\nEND:VCARD\r\n\r\nbegin:vcard\r\nFN:b\r\nend:vcard");
  EXPECT_EQ(read.error, "");
  ASSERT_EQ(read.people.size(), 2u);
  EXPECT_EQ(read.people[1].formatted_name, "b");
  EXPECT_EQ(read.people[1].line, 6);
  // The check must look past the byte order mark, an empty line and leading spaces before it meets
  // BEGIN.
  EXPECT_TRUE(LooksLikeVcard("\xEF\xBB\xBF\r\n  BEGIN:VCARD\r\n"));
  EXPECT_FALSE(LooksLikeVcard("Name,City\r\n"));
}

}  // namespace

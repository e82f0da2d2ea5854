// The mapping rules from a person to the four fields, and the text's way into code page 437.
#include "convert/mapping/contact_mapping.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes a field of whatever width and gives UTF-8, so that the expectations can be written as
// readable text.
std::string Stored(const auto& field) { return Utf8FromCodePage(field.View()); }

TEST(ContactMapping, NameIsSurnameGivenFromTheStructuredNameElseTheFormattedName) {
  struct Case {
    const char* family;
    const char* given;
    const char* formatted;
    const char* name;
  };
  // One filled part of the structured name is enough to win: "Novak" without a given name stays
  // "Novak", although the formatted name says more. Only when both parts are empty does the
  // formatted name count.
  const Case cases[] = {
      {"Novak", "Ana", "Ana Novak", "Novak Ana"},
      {"Novak", "", "Ana Novak", "Novak"},
      {"", "Cher", "", "Cher"},
      {"", "", "Ana Novak", "Ana Novak"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    Person person;
    person.family_name = c.family;
    person.given_name = c.given;
    person.formatted_name = c.formatted;
    EXPECT_EQ(Stored(MapPerson(person).contact.Name), c.name)
        << c.family << "/" << c.given << "/" << c.formatted;
  }
}

TEST(ContactMapping, PreferredAddressAndNumberElseTheFirst) {
  Person person;
  person.formatted_name = "x";
  // A lower rank is preferred. "Second" and "Third" share rank 2, so the earlier one wins, and
  // "First" loses despite its place because it has no rank.
  person.addresses = {
      {"Street 1", "", "First", kNotPreferred}, {"Street 2", "", "Second", 2}, {"", "Floor 3", "Third", 2}};
  person.phones = {{"111", kNotPreferred}, {"222", kNotPreferred}};
  MappedContact mapped = MapPerson(person);
  EXPECT_EQ(Stored(mapped.contact.City), "Second") << "the lowest rank, the first among equals";
  EXPECT_EQ(Stored(mapped.contact.Address), "Street 2");
  EXPECT_EQ(Stored(mapped.contact.Tel), "111");
  // The same person is mapped again: a single address whose street is empty, and a third number
  // that beats the two before it by its rank.
  person.addresses = {{"", "Floor 3", "Third", kNotPreferred}};
  person.phones.push_back({"333", kMostPreferred});
  mapped = MapPerson(person);
  EXPECT_EQ(Stored(mapped.contact.Address), "Floor 3") << "the second address line when there is no street";
  EXPECT_EQ(Stored(mapped.contact.Tel), "333");
}

TEST(ContactMapping, TransliteratedAndCutFieldsAreDescribed) {
  Person person;
  person.family_name = "Wiśniewska-Dąbrowska-Kowalczyk";
  person.given_name = "Ana";
  person.addresses = {{"Prosta 1", "", "Łódź", kNotPreferred}};
  person.phones = {{"+48 (600) 111-222.333 44", kNotPreferred}};
  const MappedContact mapped = MapPerson(person);
  // Surname and given name joined are 34 characters. The cut at 28 falls inside the surname, so
  // the last two letters and the whole given name are lost.
  EXPECT_EQ(Stored(mapped.contact.Name), "Wisniewska-Dabrowska-Kowalcz");
  EXPECT_EQ(mapped.contact.Name.length, 28);
  // Changes come in the order name, city, telephone, and the address, stored as it was, adds none.
  // The count is asserted because the lines below index the list.
  ASSERT_EQ(mapped.changes.size(), 3u);
  EXPECT_EQ(mapped.changes[0],
            "name transliterated and cut to 28 characters, was \"Wiśniewska-Dąbrowska-Kowalczyk Ana\"");
  EXPECT_EQ(mapped.changes[1], "city transliterated, was \"Łódź\"");
  EXPECT_EQ(
      mapped.changes[2],
      "telephone without spaces and punctuation, cut to 15 characters, was \"+48 (600) 111-222.333 44\"");
  // Without punctuation the number has 17 characters, still two more than the field holds, so the
  // final "44" goes.
  EXPECT_EQ(Stored(mapped.contact.Tel), "+48600111222333");
  EXPECT_FALSE(mapped.empty);
}

TEST(ContactMapping, NumbersTooLongDropSpacesDotsDashesAndBracketsBeforeTheyAreCut) {
  struct Case {
    const char* number;
    const char* stored;
    const char* change;  // empty: nothing to report
  };
  // The limit is 15 characters. "+33 6 12 34 56" has 14 and keeps its spaces; with " 78" it has 17
  // and shrinks to 12. The last number still has 20 after the stripping, so it is cut as well and
  // the report says both.
  const Case cases[] = {
      {"+33 6 12 34 56", "+33 6 12 34 56", ""},
      {"+33 6 12 34 56 78", "+33612345678",
       "telephone without spaces and punctuation, was \"+33 6 12 34 56 78\""},
      {"(030) 123.456-78 [9]", "030123456789",
       "telephone without spaces and punctuation, was \"(030) 123.456-78 [9]\""},
      // The trunk prefix an international number writes as "(0)" is no digit to dial.
      {"+49 (0)89 123 45 67", "+49891234567",
       "telephone without spaces and punctuation, was \"+49 (0)89 123 45 67\""},
      {"+1 800 555 0199 0199 0199", "+18005550199019",
       "telephone without spaces and punctuation, cut to 15 characters, was \"+1 800 555 0199 0199 0199\""},
  };
  for (const Case& c : cases) {
    Person person;
    person.family_name = "Novak";
    person.phones = {{c.number, kNotPreferred}};
    const MappedContact mapped = MapPerson(person);
    EXPECT_EQ(Stored(mapped.contact.Tel), c.stored) << c.number;
    // A number that fits must give no change at all, not an empty one.
    if (c.change[0] == '\0') {
      EXPECT_TRUE(mapped.changes.empty()) << c.number;
    } else {
      ASSERT_EQ(mapped.changes.size(), 1u) << c.number;
      EXPECT_EQ(mapped.changes[0], c.change);
    }
  }
}

TEST(ContactMapping, CodePageTextKeepsTheCodePagesLettersAndTurnsLineBreaksIntoCommas) {
  struct Case {
    const char* utf8;
    const char* page;
    bool transliterated;
  };
  // Only letters that the page lacks count as transliterated: "ü" has a byte of its own and "ř"
  // has not. Turning a line break or a tab into other text does not set the flag, and "\r\n" is
  // one break, giving one comma. A character without any counterpart becomes "?", as does each
  // octet that is not UTF-8.
  const Case cases[] = {
      {"Müller", "M\x81ller", false},
      {"Dvořák", "Dvor\xA0k", true},
      {"Nguyễn", "Nguyen", true},
      {"a\nb", "a, b", false},
      {"a\r\nb", "a, b", false},
      {"a\tb", "a b", false},
      {"Кирилл", "Kirill", true},
      {"€5", "?5", true},
      {"Иван Петров", "Ivan Petrov", true},
      {"王小明", "Wang Xiaoming", true},
      {"\xFF\xFE", "??", true},
  };
  for (const Case& c : cases) {
    // 35 is more than any of these texts needs, so a cut here would be wrong.
    const CodePageText text = ToCodePageText(c.utf8, 35);
    EXPECT_EQ(text.bytes, c.page) << c.utf8;
    EXPECT_EQ(text.transliterated, c.transliterated) << c.utf8;
    EXPECT_FALSE(text.cut);
  }
  // The limit is inclusive: three characters fit in three.
  EXPECT_TRUE(ToCodePageText("abc", 3).cut == false);
  EXPECT_TRUE(ToCodePageText("abcd", 3).cut);
}

TEST(ContactMapping, APersonWithNoneOfTheFourFieldsIsEmpty) {
  Person person;
  // The list holds one entry but no text, so emptiness has to be judged by the mapped fields and
  // not by the size of the lists.
  person.phones = {{"", kNotPreferred}};
  EXPECT_TRUE(MapPerson(person).empty);
}

}  // namespace

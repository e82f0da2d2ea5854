// The CSV reader: RFC 4180's quoting and line breaks, and the columns found by the headers of
// Peoplex's own export, of Google Contacts and of Outlook.
#include "convert/csv/csv_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"

namespace {

// Checks the CSV reader at two levels: SplitCsv, which cuts text into rows of raw fields with the
// line each begins on, and ReadCsv, which takes the meaning of the columns from a header and gives
// back people, or an error with its line. Short inputs are written out in the tests; longer ones
// are read from the data folder through Fixture. The tests share no state and can run in any
// order.
std::string Fixture(const std::string& name) {
  return ReadFileBytes(std::string(PEOPLEX_CONVERT_DATA_DIR) + "/" + name);
}

TEST(CsvReader, FieldsAsRfc4180QuotesThem) {
  struct Case {
    std::string text;
    std::vector<std::vector<std::string>> rows;
  };
  // CRLF, LF and a lone CR each end a row. Inside quotes a CRLF is data and comes out as LF alone,
  // and a doubled quote comes out as one. A trailing comma still opens a field, so "a,," is three
  // fields.
  const Case cases[] = {
      {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
      {"a,b\nc,d", {{"a", "b"}, {"c", "d"}}},  // LF and no line break at the end
      {"\"a,b\",\"say \"\"hi\"\"\"\r\n", {{"a,b", "say \"hi\""}}},
      {"\"two\r\nlines\",x\r\n", {{"two\nlines", "x"}}},
      {"a,,\r\n", {{"a", "", ""}}},
      {"\"\",b\r\n", {{"", "b"}}},
      {" a , b \r\n", {{" a ", " b "}}},   // spaces are part of a field
      {"a\r\n\r\nb\r\n", {{"a"}, {"b"}}},  // a blank line is no row
      {"a\rb\r", {{"a"}, {"b"}}},
      {"ab\"c,d\r\n", {{"ab\"c", "d"}}},  // a quote inside an unquoted field is kept
  };
  for (const Case& c : cases) {
    const CsvRows split = SplitCsv(c.text);
    EXPECT_EQ(split.error, "") << c.text;
    std::vector<std::vector<std::string>> rows;
    for (const CsvRow& row : split.rows) rows.push_back(row.fields);
    EXPECT_EQ(rows, c.rows) << c.text;
  }
}

TEST(CsvReader, RowsKnowTheLineTheyBeginOn) {
  const CsvRows split = SplitCsv("h\r\n\"a\r\nb\"\r\nc\r\n");
  ASSERT_EQ(split.rows.size(), 3u);
  EXPECT_EQ(split.rows[1].line, 2);
  EXPECT_EQ(split.rows[2].line, 4);
}

TEST(CsvReader, DamagedTextIsRefusedWithItsLine) {
  struct Case {
    std::string text;
    int line;
  };
  const Case cases[] = {
      {Fixture("damaged-quote-never-closed.csv"), 3},
      {"a,b\r\n\"x\"y,z\r\n", 2},
  };
  for (const Case& c : cases) {
    const ReadResult read = ReadCsv(c.text);
    EXPECT_NE(read.error, "") << c.text;
    EXPECT_EQ(read.error_line, c.line) << c.text;
    // A refused text gives no people at all, so there is no partial result to mistake for a whole
    // one.
    EXPECT_TRUE(read.people.empty());
  }
}

TEST(CsvReader, OwnHeaderGivesTheFourFields) {
  const ReadResult read =
      ReadCsv("Name,City,Address,Tel\r\nNovak Ana,Ljubljana,\"Prešernova 1, 2nd floor\",01 234\r\n");
  // ASSERT rather than EXPECT before each index below: with an empty vector the [0] would read
  // past its end.
  ASSERT_EQ(read.people.size(), 1u);
  const Person& person = read.people[0];
  EXPECT_EQ(person.formatted_name, "Novak Ana");
  ASSERT_EQ(person.addresses.size(), 1u);
  EXPECT_EQ(person.addresses[0].street, "Prešernova 1, 2nd floor");
  EXPECT_EQ(person.addresses[0].locality, "Ljubljana");
  ASSERT_EQ(person.phones.size(), 1u);
  EXPECT_EQ(person.phones[0].number, "01 234");
  EXPECT_EQ(person.line, 2);
}

TEST(CsvReader, GoogleHeaderWithItsPrimaryMarkAndSeveralValuesInACell) {
  const ReadResult read = ReadCsv(Fixture("google-contacts.csv"));
  EXPECT_EQ(read.error, "");
  ASSERT_EQ(read.people.size(), 2u);
  const Person& ana = read.people[0];
  EXPECT_EQ(ana.family_name, "Novak");
  EXPECT_EQ(ana.given_name, "Ana");
  ASSERT_EQ(ana.phones.size(), 2u);
  // The primary mark sets the rank and moves nothing: the marked number stays second.
  EXPECT_EQ(ana.phones[0].number, "01 234 56");
  EXPECT_EQ(ana.phones[1].number, "041 111 222") << "the first of \" ::: \"";
  EXPECT_EQ(ana.phones[1].rank, kMostPreferred) << "\"* Mobile\"";
  ASSERT_EQ(ana.addresses.size(), 1u);
  EXPECT_EQ(ana.addresses[0].street, "Prešernova 1");
  EXPECT_EQ(ana.addresses[0].locality, "Ljubljana");
  EXPECT_EQ(read.people[1].given_name, "Cher");
  EXPECT_EQ(read.people[1].line, 4) << "the quoted address of row 2 takes two lines";
}

TEST(CsvReader, OutlookHeaderWithAByteOrderMarkAndItsPrimaryPhone) {
  const ReadResult read = ReadCsv(Fixture("outlook-contacts.csv"));
  EXPECT_EQ(read.error, "");
  ASSERT_EQ(read.people.size(), 2u);
  const Person& jurgen = read.people[0];
  EXPECT_EQ(jurgen.given_name, "Jürgen");
  EXPECT_EQ(jurgen.family_name, "Müller");
  ASSERT_EQ(jurgen.phones.size(), 3u) << "faxes are no telephones";
  EXPECT_EQ(jurgen.phones[0].number, "0221 999");
  ASSERT_EQ(jurgen.addresses.size(), 2u);
  EXPECT_EQ(jurgen.addresses[0].street, "Domplatz 1, Eingang B");
  EXPECT_EQ(jurgen.addresses[0].locality, "Köln");
  EXPECT_EQ(jurgen.addresses[1].locality, "Bonn");
  const Person& bjork = read.people[1];
  ASSERT_EQ(bjork.phones.size(), 2u);
  EXPECT_EQ(bjork.phones[0].number, "+354 666 1234") << "in the order of the columns";
  EXPECT_EQ(bjork.phones[1].number, "+354 555 1234");
  EXPECT_EQ(bjork.phones[1].rank, kMostPreferred) << "the Primary Phone";
}

TEST(CsvReader, Windows1252TextIsReadAsSuch) {
  // The bytes FC and F6 are ü and ö in Windows-1252 but are not valid UTF-8 here. A hex escape
  // swallows every hex digit after it, so the next letter must not be one of a to f; l and r are
  // fine.
  const ReadResult read = ReadCsv("Name,City\r\nM\xFCller J\xFCrgen,K\xF6ln\r\n");
  ASSERT_EQ(read.people.size(), 1u);
  EXPECT_EQ(read.people[0].formatted_name, "Müller Jürgen");
  EXPECT_EQ(read.people[0].addresses[0].locality, "Köln");
}

TEST(CsvReader, AFileWithoutAHeaderNeedsOneGiven) {
  const std::string rows = "\"Ana Novak\",\"ana@example.org\",\"01 234\",\"\",\"\"\n";
  const ReadResult without = ReadCsv(rows);
  EXPECT_NE(without.error, "");
  EXPECT_EQ(without.error_line, 1);
  const ReadResult with = ReadCsv(rows, "Name,E-mail,Tel,Notes,Nickname");
  ASSERT_EQ(with.people.size(), 1u);
  EXPECT_EQ(with.people[0].formatted_name, "Ana Novak");
  EXPECT_EQ(with.people[0].phones[0].number, "01 234");
  EXPECT_EQ(with.people[0].line, 1);
}

}  // namespace

// peoplex-convert against real address books: Debian's abook writes vCard and CSV for the import
// and reads the export back, and python3-vobject reads the export field by field.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "convert/io/contact_file.h"
#include "convert/mapping/contact_mapping.h"
#include "convert/mapping/vcard_card.h"
#include "convert/model/text_encoding.h"
#include "store/contact_table.h"
#include "tests/support/companion_run.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace {

// Runs a program found on PATH in a UTF-8 locale, with HOME in the scratch folder so that no
// user's configuration takes part.
ChildRun RunProgram(const std::vector<std::string>& args, const std::string& input = {}) {
  xtest::ToolCall call;
  call.argv = args;
  call.environment =
      xtest::EnvironmentOf({{"PATH", "/usr/bin:/bin"}, {"LANG", "C.UTF-8"}, {"HOME", "."}}, {});
  call.input = input;
  return RunToItsEnd(call);
}

ChildRun Convert(const std::vector<std::string>& args, const std::string& input = {}) {
  return RunCompanion("peoplex-convert", args, input);
}

// The four fields of every contact in the data file, in file order, as UTF-8.
std::vector<std::vector<std::string>> ContactsIn(const std::string& path) {
  std::string error;
  EXPECT_TRUE(ReadDataFile(path, TableOrder::AsInTheFile, error)) << error;
  std::vector<std::vector<std::string>> contacts;
  for (int p = 1; p <= Count; ++p) {
    contacts.push_back(
        {Utf8FromCodePage(ContactTable.Names[p].View()), Utf8FromCodePage(ContactTable.Cities[p].View()),
         Utf8FromCodePage(ContactTable.Addresses[p].View()), Utf8FromCodePage(ContactTable.Tels[p].View())});
  }
  return contacts;
}

// abook's own file: sections [0], [1]... of key=value lines.
std::vector<std::map<std::string, std::string>> AbookEntries(const std::string& text) {
  std::vector<std::map<std::string, std::string>> entries;
  std::istringstream lines(text);
  std::string line;
  bool in_entry = false;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    if (line[0] == '[') {
      in_entry = line != "[format]";
      if (in_entry) entries.emplace_back();
    } else if (in_entry && line.find('=') != std::string::npos) {
      entries.back()[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    }
  }
  return entries;
}

constexpr const char kAbookBook[] =
    "# abook addressbook file\n\n[format]\nprogram=abook\nversion=0.6.1\n\n"
    "[0]\nname=Antonín Dvořák\nemail=antonin@example.org\naddress=Nelahozeves 12\ncity=Nelahozeves\n"
    "zip=27751\ncountry=CZ\nphone=+420 315 785\nmobile=+420 777 111\n\n"
    "[1]\nname=Jürgen Müller\naddress=Domplatz 1\ncity=Köln\nworkphone=0221 100\n\n"
    "[2]\nname=Ana Novak\nemail=ana@example.org\n\n";

TEST(AddressBookPeers, AbooksVcardAndCsvImportWithTheirFields) {
  ScratchFolder folder;
  ASSERT_TRUE(WriteFileBytes("addressbook", kAbookBook));
  for (const auto& [format, out] : {std::pair{"vcard", "book.vcf"}, std::pair{"csv", "book.csv"}}) {
    const ChildRun abook = RunProgram({"abook", "--convert", "--informat", "abook", "--infile", "addressbook",
                                       "--outformat", format, "--outfile", out});
    ASSERT_EQ(abook.exit_status, 0) << abook.err;
  }

  const ChildRun from_vcard = Convert({"import", "--into", "from-vcard.dat", "book.vcf"});
  EXPECT_EQ(from_vcard.exit_status, 0) << from_vcard.err;
  const std::vector<std::vector<std::string>> expected_from_vcard = {
      {"Dvorák Antonín", "Nelahozeves", "Nelahozeves 12", "+420 315 785"},
      {"Müller Jürgen", "Köln", "Domplatz 1", "0221 100"},
      {"Novak Ana", "", "", ""},
  };
  EXPECT_EQ(ContactsIn("from-vcard.dat"), expected_from_vcard) << ReadFileBytes("book.vcf");
  EXPECT_NE(
      from_vcard.out.find("book.vcf:1: \"Dvorák Antonín\": name transliterated, was \"Dvořák Antonín\""),
      std::string::npos)
      << from_vcard.out;

  // abook's CSV has no header row: name, e-mail, telephone, notes, nickname.
  const ChildRun from_csv =
      Convert({"import", "--into", "from-csv.dat", "--header", "Name,E-mail,Tel,Notes,Nickname", "book.csv"});
  EXPECT_EQ(from_csv.exit_status, 0) << from_csv.err;
  const std::vector<std::vector<std::string>> expected_from_csv = {
      {"Antonín Dvorák", "", "", "+420 315 785"},
      {"Jürgen Müller", "", "", ""},
      {"Ana Novak", "", "", ""},
  };
  EXPECT_EQ(ContactsIn("from-csv.dat"), expected_from_csv) << ReadFileBytes("book.csv");
}

void WriteDataFile(const std::string& path, const std::vector<std::vector<std::string>>& contacts_utf8) {
  std::string text = "Name,City,Address,Tel\r\n";
  for (const auto& contact : contacts_utf8)
    text += contact[0] + "," + contact[1] + "," + contact[2] + "," + contact[3] + "\r\n";
  const ChildRun run = Convert({"import", "--into", path, "--format", "csv", "-"}, text);
  ASSERT_EQ(run.exit_status, 0) << run.err;
}

// Lines of at most 75 octets: abook 0.6.1 does not unfold a folded line.
const std::vector<std::vector<std::string>> kOurShortContacts = {
    {"Dvorák Antonín", "Nelahozeves", "Nelahozeves 12", "+420 315 785"},
    {"Müller Jürgen", "Köln", "Domplatz 1", "0221 100"},
    {"Novak", "Ljubljana", "Prešernova 1", ""},
};

std::vector<std::vector<std::string>> OurContacts() {
  std::vector<std::vector<std::string>> contacts = kOurShortContacts;
  // Box drawing makes the ADR line longer than 75 octets, so that it is folded.
  contacts.push_back(
      {"Ibáñez Señor Ñandú", "Málaga", "Calle Ñ ░▒▓ ╔═╗ äöüÄÖÜß ÿ ═════════", "+34 952 00 00"});
  // ADR lines long enough for two continuation lines: one of 181 octets whose folds are both due
  // inside a character, one of 159 octets whose second fold falls in escaped text.
  contacts.push_back({"Wide ════════════════════════", "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
                      "═══════════════════════════════════", "1"});
  contacts.push_back({"Escaped", ";;;;;;;;;;;;;;;;;;;;;;", "═══════════════════════════════════", ""});
  // The 75th octet of the ADR line is the middle one of a character's three.
  contacts.push_back({"Narrow", "", "x══════════════════════════════════", ""});
  return contacts;
}

// abook keeps FN alone and writes N back by its own guess, the last word as the surname: a name
// of a one-word surname and a given name comes back whole. (A one-word name it writes as both.)
TEST(AddressBookPeers, AbookReadsOurVcardExportAndItsVcardImportsAsTheSameContacts) {
  ScratchFolder folder;
  WriteDataFile("peoplex.dat", kOurShortContacts);
  ASSERT_EQ(Convert({"export", "--from", "peoplex.dat", "--out", "ours.vcf"}).exit_status, 0);
  const ChildRun abook = RunProgram({"abook", "--convert", "--informat", "vcard", "--infile", "ours.vcf",
                                     "--outformat", "abook", "--outfile", "back"});
  ASSERT_EQ(abook.exit_status, 0) << abook.err;
  const std::vector<std::map<std::string, std::string>> entries = AbookEntries(ReadFileBytes("back"));
  const std::vector<std::vector<std::string>> stored = ContactsIn("peoplex.dat");
  ASSERT_EQ(entries.size(), stored.size()) << ReadFileBytes("back");
  for (size_t i = 0; i < entries.size(); ++i) {
    auto field = [&](const char* key) {
      const auto found = entries[i].find(key);
      return found == entries[i].end() ? std::string() : found->second;
    };
    std::string family_name;
    std::string given_name;
    SplitName(stored[i][0], family_name, given_name);
    EXPECT_EQ(field("name"), DisplayName(family_name, given_name));
    EXPECT_EQ(field("city"), stored[i][1]);
    EXPECT_EQ(field("address"), stored[i][2]);
    EXPECT_EQ(field("phone"), stored[i][3]);
  }
  ASSERT_EQ(RunProgram({"abook", "--convert", "--informat", "abook", "--infile", "back", "--outformat",
                        "vcard", "--outfile", "again.vcf"})
                .exit_status,
            0);
  const ChildRun again = RunProgram({PEOPLEX_CONVERT, "import", "--into", "again.dat", "again.vcf"});
  ASSERT_EQ(again.exit_status, 0) << again.err;
  std::vector<std::vector<std::string>> two_word_names;
  for (const auto& contact : stored) {
    if (contact[0].find(' ') != std::string::npos) two_word_names.push_back(contact);
  }
  const std::vector<std::vector<std::string>> imported = ContactsIn("again.dat");
  EXPECT_EQ(std::vector(imported.begin(), imported.begin() + 2), two_word_names)
      << ReadFileBytes("again.vcf");
}

TEST(AddressBookPeers, VobjectReadsOurVcardExportFieldForField) {
  ScratchFolder folder;
  WriteDataFile("peoplex.dat", OurContacts());
  const ChildRun exported = Convert({"export", "--from", "peoplex.dat"});
  ASSERT_EQ(exported.exit_status, 0) << exported.err;
  const ChildRun vobject =
      RunProgram({"/usr/bin/python3", PEOPLEX_CONVERT_TEST_DIR "/read_vcards.py"}, exported.out);
  ASSERT_EQ(vobject.exit_status, 0) << vobject.err;
  std::string expected;
  for (const auto& contact : ContactsIn("peoplex.dat")) {
    std::string family;
    std::string given;
    SplitName(contact[0], family, given);
    expected += DisplayName(family, given) + "\t" + family + "\t" + given + "\t" + contact[2] + "\t" +
                contact[1] + "\t" + contact[3] + "\n";
  }
  EXPECT_EQ(vobject.out, expected) << exported.out;
  // Every physical line holds at most 75 octets and whole characters only.
  for (size_t start = 0; start < exported.out.size();) {
    const size_t end = exported.out.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    const std::string line = exported.out.substr(start, end - start);
    EXPECT_LE(line.size(), 75u) << line;
    EXPECT_TRUE(IsValidUtf8(line)) << "cut inside a character: " << line;
    start = end + 2;
  }
}

}  // namespace

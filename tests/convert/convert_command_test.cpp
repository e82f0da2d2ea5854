// peoplex-convert as a user runs it: the data file it writes, byte for byte, the order of the
// contacts, duplicates and the 300 limit, the dry run, damaged input, the lock, the default data
// folder, the round trip, the command line and the libraries it maps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "convert/contact_file.h"
#include "convert/contact_mapping.h"
#include "platform/files/file_lock.h"
#include "store/contact_table.h"
#include "store/data_file.h"
#include "tests/support/companion_run.h"
#include "tests/support/data_records.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace {

// Runs the built converter with no data-folder variable set, HOME where nothing is, plus
// `environment`.
xtest::ToolResult Convert(const std::vector<std::string>& args, const std::string& input = {},
                          const xtest::Variables& environment = {}) {
  return RunCompanion("peoplex-convert", args, input, environment);
}

std::string Fixture(const std::string& name) { return std::string(PEOPLEX_CONVERT_DATA_DIR) + "/" + name; }

// Fields in code page 437.
using Row = TestContact;

void WriteDataFile(const std::string& path, const std::vector<Row>& rows) {
  ASSERT_TRUE(WriteFileBytes(path, DataFileOf(rows))) << path;
}

// The records in file order.
std::vector<Row> RecordsOf(const std::string& path) {
  std::string error;
  EXPECT_TRUE(ReadDataFile(path, TableOrder::AsInTheFile, error)) << error;
  std::vector<Row> rows;
  for (int p = 1; p <= Count; ++p) {
    rows.push_back({std::string(ContactTable.Names[p].View()), std::string(ContactTable.Cities[p].View()),
                    std::string(ContactTable.Addresses[p].View()), std::string(ContactTable.Tels[p].View())});
  }
  return rows;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(ConvertCommand, ImportWritesTheRecordsAndReportsWhatWasChanged) {
  ScratchFolder folder;
  const xtest::ToolResult run =
      Convert({"import", "--into", "peoplex.dat", Fixture("phone-2.1-quoted-printable-photo.vcf"),
               Fixture("google-contacts.csv")});
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  const std::vector<Row> expected = {
      {"Dvor\xA0k Anton\xA1n", "Nelahozeves", "N\xA0mest\xA1 M\xA1ru 123", "+420 777 888"},
      {"Novak Ana", "Ljubljana", "Presernova 1", "041 111 222"},
      {"Cher", "", "", "555 0100"},
  };
  EXPECT_EQ(RecordsOf("peoplex.dat"), expected);
  EXPECT_EQ(ReadFileBytes("peoplex.dat").size(), 3u * kRecordSizeBytes);
  const std::string phone = Fixture("phone-2.1-quoted-printable-photo.vcf");
  EXPECT_TRUE(Contains(run.output, phone +
                                       ":1: \"Dvorák Antonín\": name transliterated, was \"Dvořák Antonín\"; "
                                       "address transliterated, was \"Náměstí Míru 123\"\n"))
      << run.output;
  EXPECT_TRUE(Contains(run.output, "Read 3 contacts: 3 added.\npeoplex.dat now holds 3 contacts.\n"))
      << run.output;
}

// Peoplex loads the last record first and sorts by name; new contacts follow in the order read.
TEST(ConvertCommand, OldContactsAreSortedAsPeoplexLoadsThemAndNewOnesFollowInTheOrderRead) {
  ScratchFolder folder;
  WriteDataFile("peoplex.dat", {{"C", "", "", ""}, {"A", "", "", ""}, {"B", "", "", ""}});
  ASSERT_TRUE(WriteFileBytes("new.csv", "Name\r\nZ\r\nD\r\n"));
  const xtest::ToolResult run = Convert({"import", "--into", "peoplex.dat", "new.csv"});
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  const std::vector<Row> expected = {
      {"A", "", "", ""}, {"B", "", "", ""}, {"C", "", "", ""}, {"Z", "", "", ""}, {"D", "", "", ""}};
  EXPECT_EQ(RecordsOf("peoplex.dat"), expected);
}

TEST(ConvertCommand, ADuplicateIsNotAddedTwiceAndATrailingSpaceMakesAnother) {
  ScratchFolder folder;
  const xtest::ToolResult run = Convert({"import", "--into", "peoplex.dat", Fixture("duplicates.vcf")});
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  ASSERT_EQ(RecordsOf("peoplex.dat").size(), 2u);
  EXPECT_EQ(RecordsOf("peoplex.dat")[1].city, "Ljubljana ");
  EXPECT_TRUE(Contains(run.output, ":7: \"Novak Ana\": already in the directory, not added\n")) << run.output;
  EXPECT_TRUE(Contains(run.output, "Read 3 contacts: 2 added, 1 already there.\n")) << run.output;
  // The same file again adds nothing and leaves the file as it was.
  const std::string before = ReadFileBytes("peoplex.dat");
  const xtest::ToolResult again = Convert({"import", "--into", "peoplex.dat", Fixture("duplicates.vcf")});
  EXPECT_EQ(again.exit_status, 0);
  EXPECT_TRUE(Contains(again.output, "Read 3 contacts: 0 added, 3 already there.\n")) << again.output;
  EXPECT_EQ(ReadFileBytes("peoplex.dat"), before);
}

TEST(ConvertCommand, TheThreeHundredFirstContactIsLeftOutAndNamed) {
  ScratchFolder folder;
  std::vector<Row> rows;
  for (int i = 0; i < 299; ++i) rows.push_back({"Person " + std::to_string(1000 + i), "", "", ""});
  WriteDataFile("peoplex.dat", rows);
  ASSERT_TRUE(WriteFileBytes("more.csv", "Name,Tel\r\nPerson 1005,\r\nNew One,1\r\nNew Two,2\r\n"));
  const xtest::ToolResult run = Convert({"import", "--into", "peoplex.dat", "more.csv"});
  EXPECT_EQ(run.exit_status, 4) << run.errors;
  EXPECT_TRUE(Contains(run.output, "more.csv:2: \"Person 1005\": already in the directory, not added\n"))
      << run.output;
  EXPECT_TRUE(Contains(run.output, "more.csv:4: \"New Two\": not added, the directory holds 300 contacts\n"))
      << run.output;
  EXPECT_TRUE(Contains(run.output,
                       "Read 3 contacts: 1 added, 1 already there, 1 left out (the directory holds 300).\n"));
  const std::vector<Row> records = RecordsOf("peoplex.dat");
  ASSERT_EQ(records.size(), 300u);
  EXPECT_EQ(records.back(), (Row{"New One", "", "", "1"}));
}

TEST(ConvertCommand, AFileOfMoreThan300RecordsIsRefusedAsPeoplexRefusesIt) {
  ScratchFolder folder;
  WriteDataFile("peoplex.dat", std::vector<Row>(301, Row{"x", "", "", ""}));
  const std::string before = ReadFileBytes("peoplex.dat");
  const xtest::ToolResult run = Convert({"import", "--into", "peoplex.dat", Fixture("duplicates.vcf")});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_TRUE(Contains(run.errors, "holds more than 300 contacts")) << run.errors;
  EXPECT_EQ(ReadFileBytes("peoplex.dat"), before);
  EXPECT_EQ(Convert({"export", "--from", "peoplex.dat"}).exit_status, 1);
}

TEST(ConvertCommand, ADryRunPrintsTheTableAndWritesNothing) {
  ScratchFolder folder;
  WriteDataFile("peoplex.dat", {{"Old", "Town", "", ""}});
  const std::string before = ReadFileBytes("peoplex.dat");
  const xtest::ToolResult run =
      Convert({"import", "--dry-run", "--into", "peoplex.dat", Fixture("latin1-unlabelled.vcf")});
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_EQ(ReadFileBytes("peoplex.dat"), before);
  EXPECT_TRUE(Contains(run.output,
                       "Dry run, nothing written. peoplex.dat would hold 3 contacts:\n"
                       "  1  Old                           Town\n"
                       "  2  Müller Jürgen                 Köln                    Straße des 17. Juni 1"
                       "                0221 12345\n"
                       "  3  Skoda Emil\n"))
      << run.output;
  // Nor does it create a missing file or its folder.
  const xtest::ToolResult fresh =
      Convert({"import", "-n", "--into", "new/peoplex.dat", Fixture("latin1-unlabelled.vcf")});
  EXPECT_EQ(fresh.exit_status, 0) << fresh.errors;
  EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"peoplex.dat"});
}

TEST(ConvertCommand, DamagedInputNamesFileAndLineAndWritesNothing) {
  ScratchFolder folder;
  struct Case {
    std::string file;
    std::string where;
  };
  const Case cases[] = {
      {Fixture("damaged-card-without-end.vcf"), Fixture("damaged-card-without-end.vcf") + ":5: "},
      {Fixture("damaged-quote-never-closed.csv"), Fixture("damaged-quote-never-closed.csv") + ":3: "},
      {"missing.vcf", "cannot read missing.vcf"},
  };
  for (const Case& c : cases) {
    const xtest::ToolResult run =
        Convert({"import", "--into", "peoplex.dat", Fixture("duplicates.vcf"), c.file});
    EXPECT_EQ(run.exit_status, 3) << c.file;
    EXPECT_TRUE(Contains(run.errors, "peoplex-convert: " + c.where)) << run.errors;
    EXPECT_EQ(run.output, "");
    EXPECT_FALSE(PathExists("peoplex.dat")) << "written although " << c.file << " is damaged";
  }
}

TEST(ConvertCommand, AnImportIsRefusedWhileTheFileIsLocked) {
  ScratchFolder folder;
  WriteDataFile("peoplex.dat", {{"Old", "", "", ""}});
  const std::string before = ReadFileBytes("peoplex.dat");
  const int holder = open("peoplex.dat", O_RDWR | O_CLOEXEC);
  ASSERT_EQ(LockWholeFile(holder), FileLock::Taken);
  const xtest::ToolResult refused = Convert({"import", "--into", "peoplex.dat", Fixture("duplicates.vcf")});
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_EQ(
      refused.errors,
      "peoplex-convert: peoplex.dat is in use by Peoplex or another import; close Peoplex and try again\n");
  EXPECT_EQ(ReadFileBytes("peoplex.dat"), before);
  close(holder);
  EXPECT_EQ(Convert({"import", "--into", "peoplex.dat", Fixture("duplicates.vcf")}).exit_status, 0);
  EXPECT_EQ(RecordsOf("peoplex.dat").size(), 3u);
}

TEST(ConvertCommand, TheDefaultDataFileIsTheOneTheInstalledPeoplexUses) {
  ScratchFolder folder;
  const std::string base = folder.Path();
  struct Case {
    xtest::Variables environment;
    std::string data_file;
  };
  const Case cases[] = {
      {{{"PEOPLEX_DIR", base + "/own/dir"}, {"XDG_DATA_HOME", base + "/xdg"}}, base + "/own/dir/peoplex.dat"},
      {{{"XDG_DATA_HOME", base + "/xdg"}, {"HOME", base + "/home"}}, base + "/xdg/peoplex/peoplex.dat"},
      {{{"PEOPLEX_DIR", ""}, {"HOME", base + "/home"}}, base + "/home/.local/share/peoplex/peoplex.dat"},
  };
  for (const Case& c : cases) {
    const xtest::ToolResult run =
        Convert({"import", Fixture("fold-inside-utf8-character.vcf")}, {}, c.environment);
    EXPECT_EQ(run.exit_status, 0) << run.errors;
    EXPECT_TRUE(Contains(run.output, c.data_file + " now holds 1 contact.\n")) << run.output;
    ASSERT_EQ(ReadFileBytes(c.data_file).size(), static_cast<size_t>(kRecordSizeBytes)) << c.data_file;
    struct stat info;
    ASSERT_EQ(stat(c.data_file.substr(0, c.data_file.rfind('/')).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "the data folder is the user's alone";
    const xtest::ToolResult exported = Convert({"export", "--format", "csv"}, {}, c.environment);
    EXPECT_EQ(exported.output, "Name,City,Address,Tel\r\nAntonín Dvorák,,,\r\n") << exported.errors;
  }
  const xtest::ToolResult nowhere = Convert({"export"}, {}, {{"HOME", ""}});
  EXPECT_EQ(nowhere.exit_status, 1);
}

// Every byte the page can hold in a field survives, except the control bytes below 32 and 127.
std::vector<Row> AwkwardContacts() {
  std::string all_letters;
  for (int byte = 128; byte < 256; ++byte) all_letters += static_cast<char>(byte);
  return {
      {"Dvor\xA0k Anton\xA1n", "Praha", "Hlavn\xA1 1", "+420 1"},
      {"Novak", "", "", ""},
      {" Lead", "trail ", "two  spaces", ""},
      {"Trail ", "", "", "1"},
      {"a,b;c\\d \"q\"", "x;y", "1, 2; 3", "1;2,3"},
      {all_letters.substr(0, 28), all_letters.substr(28, 22), all_letters.substr(50, 35),
       all_letters.substr(85, 15)},
      {all_letters.substr(100, 28), "\xB0\xB1\xB2\xDB", "\xC9\xCD\xBB \xFF", "!#$%&'()*+-./:<"},
      {"", "Only A City", "", ""},
  };
}

TEST(ConvertCommand, ExportThenImportIntoAnEmptyFileGivesTheSameFileByteForByte) {
  ScratchFolder folder;
  WriteDataFile("original.dat", AwkwardContacts());
  for (const char* format : {"vcard", "csv"}) {
    const xtest::ToolResult exported = Convert({"export", "--format", format, "--from", "original.dat"});
    ASSERT_EQ(exported.exit_status, 0) << exported.errors;
    const std::string copy = std::string("copy-") + format + ".dat";
    const xtest::ToolResult imported = Convert({"import", "--into", copy, "-"}, exported.output);
    EXPECT_EQ(imported.exit_status, 0) << imported.errors;
    EXPECT_TRUE(Contains(imported.output, "Read 8 contacts: 8 added.\n")) << imported.output;
    EXPECT_EQ(RecordsOf(copy), AwkwardContacts()) << format;
    EXPECT_EQ(ReadFileBytes(copy), ReadFileBytes("original.dat")) << format;
  }
}

TEST(ConvertCommand, ExportWritesToAFileAndTakesTheFormatFromItsName) {
  ScratchFolder folder;
  WriteDataFile("peoplex.dat", {{"Novak Ana", "Ljubljana", "", ""}});
  EXPECT_EQ(Convert({"export", "--from=peoplex.dat", "--out=list.csv"}).exit_status, 0);
  EXPECT_EQ(ReadFileBytes("list.csv"), "Name,City,Address,Tel\r\nNovak Ana,Ljubljana,,\r\n");
  EXPECT_EQ(Convert({"export", "--from", "peoplex.dat", "--out", "cards.vcf"}).exit_status, 0);
  EXPECT_EQ(ReadFileBytes("cards.vcf").substr(0, 26), "BEGIN:VCARD\r\nVERSION:3.0\r\n");
  const xtest::ToolResult missing = Convert({"export", "--from", "nothing.dat"});
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_EQ(missing.errors, "peoplex-convert: there is no data file nothing.dat\n");
}

TEST(ConvertCommand, CommandLineMistakesGiveStatus2AndTheUsage) {
  const std::vector<std::vector<std::string>> mistakes = {
      {},
      {"import"},
      {"export", "x.vcf"},
      {"import", "--format", "ldif", "a"},
      {"frobnicate"},
      {"import", "--into"},
      {"import", "--bogus", "a.vcf"},
  };
  for (const auto& args : mistakes) {
    const xtest::ToolResult run = Convert(args);
    EXPECT_EQ(run.exit_status, 2) << (args.empty() ? "" : args[0]);
    EXPECT_TRUE(Contains(run.errors, "Usage: peoplex-convert import")) << run.errors;
    EXPECT_EQ(run.output, "");
  }
  const xtest::ToolResult help = Convert({"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_TRUE(Contains(help.output, "\"Surname Given\" from the structured name")) << help.output;
  EXPECT_TRUE(Contains(help.output, "${XDG_DATA_HOME:-$HOME/.local/share}/peoplex/peoplex.dat"))
      << help.output;
  const xtest::ToolResult version = Convert({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.output.rfind("peoplex-convert ", 0), 0u);
}

TEST(ConvertCommand, TheConverterMapsNoWindowLibrary) {
  const xtest::ToolResult ldd = xtest::RunTool({"ldd", PEOPLEX_CONVERT}, xtest::BaseEnvironment(), 10000);
  EXPECT_EQ(ldd.exit_status, 0) << ldd.errors;
  const std::string& libraries = ldd.output;
  EXPECT_TRUE(Contains(libraries, "libc.so")) << libraries;
  for (const char* window_library : {"SDL", "libX11", "libxcb", "libGL", "libwayland"}) {
    EXPECT_FALSE(Contains(libraries, window_library)) << libraries;
  }
}

}  // namespace

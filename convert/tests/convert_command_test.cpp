// peoplex-convert as a user runs it: the data file it writes, byte for byte, the order of the
// contacts, duplicates and the 300 limit, the dry run, damaged input, the lock, the default data
// folder, the round trip, the command line and the libraries it maps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "convert/contact_file.h"
#include "convert/contact_mapping.h"
#include "platform/files/file_lock.h"
#include "store/contact_table.h"
#include "store/data_file.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_folder.h"

namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs the built converter with a clean data-folder environment plus `environment`.
ChildRun Convert(const std::vector<std::string>& args, const std::string& input = {},
                 const Environment& environment = {}) {
  // The environment is changed in the child only, so one test's settings cannot reach the next or
  // the test program.
  return RunInChild(
      [&] {
        std::vector<char*> argv;
        std::string program = PEOPLEX_CONVERT;
        argv.push_back(program.data());
        // execv wants writable character pointers, so the arguments are copied. The copies must
        // not grow afterwards, or the pointers in argv would dangle.
        std::vector<std::string> copies = args;
        for (std::string& arg : copies) argv.push_back(arg.data());
        argv.push_back(nullptr);
        unsetenv("PEOPLEX_DIR");
        unsetenv("XDG_DATA_HOME");
        // A test that names no data file must not end up in the data folder of the person running
        // it. The caller's own settings come afterwards and can replace this.
        setenv("HOME", "/nonexistent-home", 1);
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails; 127 is the shell's status for a command not found, which
        // no test here expects.
        _exit(127);
      },
      input);
}

std::string Fixture(const std::string& name) { return std::string(PEOPLEX_CONVERT_DATA_DIR) + "/" + name; }

std::string TextOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Row {
  std::string name, city, address, tel;  // code page 437
  bool operator==(const Row&) const = default;
};

// Lets a failed comparison print its rows as UTF-8 instead of raw page bytes.
std::ostream& operator<<(std::ostream& out, const Row& row) {
  return out << "{" << Utf8FromPage(row.name) << " | " << Utf8FromPage(row.city) << " | "
             << Utf8FromPage(row.address) << " | " << Utf8FromPage(row.tel) << "}";
}

// A data file written with the store's own record codec.
void WriteDataFile(const std::string& path, const std::vector<Row>& rows) {
  std::vector<uint8_t> bytes;
  for (const Row& row : rows) {
    // Position 1 of the table serves as scratch space for each row in turn, so what the test
    // program's own table held there is lost.
    ContactTable.Names[1].Assign(row.name);
    ContactTable.Cities[1].Assign(row.city);
    ContactTable.Addresses[1].Assign(row.address);
    ContactTable.Tels[1].Assign(row.tel);
    uint8_t record[kRecordSizeBytes];
    EncodeRecord(ContactAt(ContactTable, 1), record);
    bytes.insert(bytes.end(), record, record + kRecordSizeBytes);
  }
  PutFileBytes(path, bytes);
}

// The records in file order.
std::vector<Row> RecordsOf(const std::string& path) {
  std::string error;
  // Reads into the test program's own table, without the sort by name, so that a test sees the
  // order on disk.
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
  const ChildRun run =
      Convert({"import", "--into", "peoplex.dat", Fixture("phone-2.1-quoted-printable-photo.vcf"),
               Fixture("google-contacts.csv")});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Bytes 0xA0 and 0xA1 are á and í on the page. It has no ř or ě, so those turn into plain r and
  // e, and only then does the report mention a change.
  const std::vector<Row> expected = {
      {"Dvor\xA0k Anton\xA1n", "Nelahozeves", "N\xA0mest\xA1 M\xA1ru 123", "+420 777 888"},
      {"Novak Ana", "Ljubljana", "Presernova 1", "041 111 222"},
      {"Cher", "", "", "555 0100"},
  };
  EXPECT_EQ(RecordsOf("peoplex.dat"), expected);
  // Three records and nothing more: the file has no header and no trailer.
  EXPECT_EQ(FileBytes("peoplex.dat").size(), 3u * kRecordSizeBytes);
  const std::string phone = Fixture("phone-2.1-quoted-printable-photo.vcf");
  EXPECT_TRUE(Contains(run.out, phone +
                                    ":1: \"Dvorák Antonín\": name transliterated, was \"Dvořák Antonín\"; "
                                    "address transliterated, was \"Náměstí Míru 123\"\n"))
      << run.out;
  EXPECT_TRUE(Contains(run.out, "Read 3 contacts: 3 added.\npeoplex.dat now holds 3 contacts.\n")) << run.out;
}

// Peoplex loads the last record first and sorts by name; new contacts follow in the order read.
TEST(ConvertCommand, OldContactsAreSortedAsPeoplexLoadsThemAndNewOnesFollowInTheOrderRead) {
  ScratchFolder folder;
  WriteDataFile("peoplex.dat", {{"C", "", "", ""}, {"A", "", "", ""}, {"B", "", "", ""}});
  // Z comes before D on purpose: were the new contacts sorted too, D would come first.
  std::ofstream("new.csv") << "Name\r\nZ\r\nD\r\n";
  const ChildRun run = Convert({"import", "--into", "peoplex.dat", "new.csv"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  const std::vector<Row> expected = {
      {"A", "", "", ""}, {"B", "", "", ""}, {"C", "", "", ""}, {"Z", "", "", ""}, {"D", "", "", ""}};
  EXPECT_EQ(RecordsOf("peoplex.dat"), expected);
}

TEST(ConvertCommand, ADuplicateIsNotAddedTwiceAndATrailingSpaceMakesAnother) {
  ScratchFolder folder;
  const ChildRun run = Convert({"import", "--into", "peoplex.dat", Fixture("duplicates.vcf")});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  ASSERT_EQ(RecordsOf("peoplex.dat").size(), 2u);
  // The space at the end is kept and makes the two cities differ, so contacts are compared
  // exactly, not trimmed.
  EXPECT_EQ(RecordsOf("peoplex.dat")[1].city, "Ljubljana ");
  EXPECT_TRUE(Contains(run.out, ":7: \"Novak Ana\": already in the directory, not added\n")) << run.out;
  EXPECT_TRUE(Contains(run.out, "Read 3 contacts: 2 added, 1 already there.\n")) << run.out;
  // The same file again adds nothing and leaves the file as it was.
  const std::vector<uint8_t> before = FileBytes("peoplex.dat");
  const ChildRun again = Convert({"import", "--into", "peoplex.dat", Fixture("duplicates.vcf")});
  EXPECT_EQ(again.exit_status, 0);
  // All three now count as present: the two that were added and the one that had repeated another.
  EXPECT_TRUE(Contains(again.out, "Read 3 contacts: 0 added, 3 already there.\n")) << again.out;
  EXPECT_EQ(FileBytes("peoplex.dat"), before);
}

TEST(ConvertCommand, TheThreeHundredFirstContactIsLeftOutAndNamed) {
  ScratchFolder folder;
  std::vector<Row> rows;
  // 299 contacts leave one free place. The names run from 1000 to 1298, so "Person 1005" is among
  // them.
  for (int i = 0; i < 299; ++i) rows.push_back({"Person " + std::to_string(1000 + i), "", "", ""});
  WriteDataFile("peoplex.dat", rows);
  std::ofstream("more.csv") << "Name,Tel\r\nPerson 1005,\r\nNew One,1\r\nNew Two,2\r\n";
  const ChildRun run = Convert({"import", "--into", "peoplex.dat", "more.csv"});
  // Status 4 tells a script that contacts were left out, although the rest was written.
  EXPECT_EQ(run.exit_status, 4) << run.err;
  EXPECT_TRUE(Contains(run.out, "more.csv:2: \"Person 1005\": already in the directory, not added\n"))
      << run.out;
  EXPECT_TRUE(Contains(run.out, "more.csv:4: \"New Two\": not added, the directory holds 300 contacts\n"))
      << run.out;
  EXPECT_TRUE(Contains(run.out,
                       "Read 3 contacts: 1 added, 1 already there, 1 left out (the directory holds 300).\n"));
  const std::vector<Row> records = RecordsOf("peoplex.dat");
  ASSERT_EQ(records.size(), 300u);
  EXPECT_EQ(records.back(), (Row{"New One", "", "", "1"}));
}

TEST(ConvertCommand, AFileOfMoreThan300RecordsIsRefusedAsPeoplexRefusesIt) {
  ScratchFolder folder;
  // One record over the limit is enough. The file must be refused whole, as writing back only the
  // first 300 would lose a contact.
  WriteDataFile("peoplex.dat", std::vector<Row>(301, Row{"x", "", "", ""}));
  const std::vector<uint8_t> before = FileBytes("peoplex.dat");
  const ChildRun run = Convert({"import", "--into", "peoplex.dat", Fixture("duplicates.vcf")});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_TRUE(Contains(run.err, "holds more than 300 contacts")) << run.err;
  EXPECT_EQ(FileBytes("peoplex.dat"), before);
  // The export refuses the file as well, instead of giving out a part of it.
  EXPECT_EQ(Convert({"export", "--from", "peoplex.dat"}).exit_status, 1);
}

TEST(ConvertCommand, ADryRunPrintsTheTableAndWritesNothing) {
  ScratchFolder folder;
  WriteDataFile("peoplex.dat", {{"Old", "Town", "", ""}});
  const std::vector<uint8_t> before = FileBytes("peoplex.dat");
  const ChildRun run =
      Convert({"import", "--dry-run", "--into", "peoplex.dat", Fixture("latin1-unlabelled.vcf")});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(FileBytes("peoplex.dat"), before);
  // The columns line up although ü takes two bytes in UTF-8, so the padding must count letters and
  // not bytes. A row ends after its last filled field, without spaces.
  EXPECT_TRUE(Contains(run.out,
                       "Dry run, nothing written. peoplex.dat would hold 3 contacts:\n"
                       "  1  Old                           Town\n"
                       "  2  Müller Jürgen                 Köln                    Straße des 17. Juni 1"
                       "                0221 12345\n"
                       "  3  Skoda Emil\n"))
      << run.out;
  // Nor does it create a missing file or its folder.
  const ChildRun fresh =
      Convert({"import", "-n", "--into", "new/peoplex.dat", Fixture("latin1-unlabelled.vcf")});
  EXPECT_EQ(fresh.exit_status, 0) << fresh.err;
  // The folder "new" must be absent too, not only the file in it.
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
    // The good file comes first, so this shows that all inputs are read before anything is
    // written: its contacts must not be saved when the second file fails.
    const ChildRun run = Convert({"import", "--into", "peoplex.dat", Fixture("duplicates.vcf"), c.file});
    EXPECT_EQ(run.exit_status, 3) << c.file;
    EXPECT_TRUE(Contains(run.err, "peoplex-convert: " + c.where)) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(PathExists("peoplex.dat")) << "written although " << c.file << " is damaged";
  }
}

TEST(ConvertCommand, AnImportIsRefusedWhileTheFileIsLocked) {
  ScratchFolder folder;
  WriteDataFile("peoplex.dat", {{"Old", "", "", ""}});
  const std::vector<uint8_t> before = FileBytes("peoplex.dat");
  const int holder = open("peoplex.dat", O_RDWR | O_CLOEXEC);
  // The test program holds the lock and the converter runs in another process, just as with
  // Peoplex open.
  ASSERT_EQ(LockWholeFile(holder), FileLock::Taken);
  const ChildRun refused = Convert({"import", "--into", "peoplex.dat", Fixture("duplicates.vcf")});
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_EQ(
      refused.err,
      "peoplex-convert: peoplex.dat is in use by Peoplex or another import; close Peoplex and try again\n");
  EXPECT_EQ(FileBytes("peoplex.dat"), before);
  // Closing the descriptor gives up the lock, so the same import now goes through.
  close(holder);
  EXPECT_EQ(Convert({"import", "--into", "peoplex.dat", Fixture("duplicates.vcf")}).exit_status, 0);
  // The old contact and the two different ones of duplicates.vcf.
  EXPECT_EQ(RecordsOf("peoplex.dat").size(), 3u);
}

TEST(ConvertCommand, TheDefaultDataFileIsTheOneTheInstalledPeoplexUses) {
  ScratchFolder folder;
  const std::string base = folder.Path();
  struct Case {
    Environment environment;
    std::string data_file;
  };
  // In order of precedence: PEOPLEX_DIR wins over XDG_DATA_HOME, which wins over HOME. In the last
  // case PEOPLEX_DIR is set but empty and counts as not set.
  const Case cases[] = {
      {{{"PEOPLEX_DIR", base + "/own/dir"}, {"XDG_DATA_HOME", base + "/xdg"}}, base + "/own/dir/peoplex.dat"},
      {{{"XDG_DATA_HOME", base + "/xdg"}, {"HOME", base + "/home"}}, base + "/xdg/peoplex/peoplex.dat"},
      {{{"PEOPLEX_DIR", ""}, {"HOME", base + "/home"}}, base + "/home/.local/share/peoplex/peoplex.dat"},
  };
  for (const Case& c : cases) {
    const ChildRun run = Convert({"import", Fixture("fold-inside-utf8-character.vcf")}, {}, c.environment);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, c.data_file + " now holds 1 contact.\n")) << run.out;
    // None of these folders exists beforehand, so the import has to create the whole path.
    ASSERT_EQ(FileBytes(c.data_file).size(), static_cast<size_t>(kRecordSizeBytes)) << c.data_file;
    struct stat info;
    ASSERT_EQ(stat(c.data_file.substr(0, c.data_file.rfind('/')).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "the data folder is the user's alone";
    // Without --from, the export must find the file the import has just made, which shows that
    // both work out the same default.
    const ChildRun exported = Convert({"export", "--format", "csv"}, {}, c.environment);
    EXPECT_EQ(exported.out, "Name,City,Address,Tel\r\nAntonín Dvorák,,,\r\n") << exported.err;
  }
  // With HOME empty and the other two unset there is no place to look, and the command fails
  // instead of guessing one.
  const ChildRun nowhere = Convert({"export"}, {}, {{"HOME", ""}});
  EXPECT_EQ(nowhere.exit_status, 1);
}

// Every byte the page can hold in a field survives, except the control bytes below 32 and 127.
std::vector<Row> AwkwardContacts() {
  // The 128 bytes from 128 to 255 are spread over two contacts: 28 + 22 + 35 + 15 = 100 in one and
  // the remaining 28 as the name of the next.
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
  // The rows are not in name order, so equal files at the end also require that neither the export
  // nor the import sorts them.
  WriteDataFile("original.dat", AwkwardContacts());
  for (const char* format : {"vcard", "csv"}) {
    const ChildRun exported = Convert({"export", "--format", format, "--from", "original.dat"});
    ASSERT_EQ(exported.exit_status, 0) << exported.err;
    const std::string copy = std::string("copy-") + format + ".dat";
    // "-" reads standard input, which has no file name, and no format is given, so the import must
    // recognise it by its content.
    const ChildRun imported = Convert({"import", "--into", copy, "-"}, exported.out);
    EXPECT_EQ(imported.exit_status, 0) << imported.err;
    EXPECT_TRUE(Contains(imported.out, "Read 8 contacts: 8 added.\n")) << imported.out;
    // The rows are compared before the bytes because a difference in them prints readably.
    EXPECT_EQ(RecordsOf(copy), AwkwardContacts()) << format;
    EXPECT_EQ(FileBytes(copy), FileBytes("original.dat")) << format;
  }
}

TEST(ConvertCommand, ExportWritesToAFileAndTakesTheFormatFromItsName) {
  ScratchFolder folder;
  WriteDataFile("peoplex.dat", {{"Novak Ana", "Ljubljana", "", ""}});
  // Also covers options written with "=", where the other tests give the value as the next
  // argument.
  EXPECT_EQ(Convert({"export", "--from=peoplex.dat", "--out=list.csv"}).exit_status, 0);
  EXPECT_EQ(TextOf("list.csv"), "Name,City,Address,Tel\r\nNovak Ana,Ljubljana,,\r\n");
  EXPECT_EQ(Convert({"export", "--from", "peoplex.dat", "--out", "cards.vcf"}).exit_status, 0);
  // 26 characters are the first two lines: 11 letters and a line end of 2, twice.
  EXPECT_EQ(TextOf("cards.vcf").substr(0, 26), "BEGIN:VCARD\r\nVERSION:3.0\r\n");
  const ChildRun missing = Convert({"export", "--from", "nothing.dat"});
  // A missing file is an error for the export, while an import creates it.
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_EQ(missing.err, "peoplex-convert: there is no data file nothing.dat\n");
}

TEST(ConvertCommand, CommandLineMistakesGiveStatus2AndTheUsage) {
  // In order: no command, no input, an argument the export does not take, an unknown format, an
  // unknown command, an option without its value and an unknown option.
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
    const ChildRun run = Convert(args);
    EXPECT_EQ(run.exit_status, 2) << (args.empty() ? "" : args[0]);
    EXPECT_TRUE(Contains(run.err, "Usage: peoplex-convert import")) << run.err;
    // The usage goes to standard error after a mistake, so that it never ends up in a redirected
    // export.
    EXPECT_EQ(run.out, "");
  }
  const ChildRun help = Convert({"--help"});
  // Help that was asked for is a success and goes to standard output.
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_TRUE(Contains(help.out, "\"Surname Given\" from the structured name")) << help.out;
  EXPECT_TRUE(Contains(help.out, "${XDG_DATA_HOME:-$HOME/.local/share}/peoplex/peoplex.dat")) << help.out;
  const ChildRun version = Convert({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  // Finding the text at position 0 checks the beginning only, so the test need not change with
  // each version.
  EXPECT_EQ(version.out.rfind("peoplex-convert ", 0), 0u);
}

TEST(ConvertCommand, TheConverterMapsNoWindowLibrary) {
  // ldd also lists the libraries that other libraries bring in, so an indirect dependency on a
  // window library is caught as well.
  FILE* ldd = popen("ldd " PEOPLEX_CONVERT, "r");
  ASSERT_NE(ldd, nullptr);
  std::string libraries;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, ldd) != nullptr) libraries += buffer;
  EXPECT_EQ(pclose(ldd), 0);
  // Proves that ldd gave a real list; with empty output the checks below would pass without
  // showing anything.
  EXPECT_TRUE(Contains(libraries, "libc.so")) << libraries;
  for (const char* window_library : {"SDL", "libX11", "libxcb", "libGL", "libwayland"}) {
    EXPECT_FALSE(Contains(libraries, window_library)) << libraries;
  }
}

}  // namespace

// peoplex-convert as a user runs it: the data file it writes, byte for byte, the order of the
// contacts, duplicates and the 300 limit, the dry run, damaged input, the lock, the default data
// folder, the round trip, the command line and the libraries it maps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "convert/io/contact_file.h"
#include "convert/mapping/contact_mapping.h"
#include "platform/files/file_lock.h"
#include "store/contact_table.h"
#include "store/data_file.h"
#include "tests/support/background_process.h"
#include "tests/support/companion_run.h"
#include "tests/support/data_records.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs the built converter with no data-folder variable set and HOME where nothing is, plus
// `environment`; `prepare` runs in the child just before it (to close a descriptor, set a limit).
ChildRun Convert(const std::vector<std::string>& args, const std::string& input = {},
                 const Environment& environment = {}, const std::function<void()>& prepare = {}) {
  return RunCompanion("peoplex-convert", args, input, environment, prepare);
}

// Reports repeat an input's path as it was given, so the tests build their expected messages from
// this same string. The path must not depend on the current folder, which the tests use for their
// own files.
std::string Fixture(const std::string& name) { return std::string(PEOPLEX_CONVERT_DATA_DIR) + "/" + name; }

// The members are compared in code page bytes, so a wrong conversion shows up even where two
// letters look alike when printed.
struct Row {
  std::string name, city, address, tel;  // code page 437
  bool operator==(const Row&) const = default;
};

// GoogleTest finds this operator when a comparison fails, and prints UTF-8 instead of raw code
// page bytes.
std::ostream& operator<<(std::ostream& out, const Row& row) {
  return out << "{" << Utf8FromCodePage(row.name) << " | " << Utf8FromCodePage(row.city) << " | "
             << Utf8FromCodePage(row.address) << " | " << Utf8FromCodePage(row.tel) << "}";
}

// Builds the file with the test support's own encoder and not with the converter, so that the
// input does not depend on the program under test. A failed ASSERT here ends only this helper; the
// calling test runs on.
void WriteDataFile(const std::string& path, const std::vector<Row>& rows) {
  std::vector<TestContact> contacts;
  for (const Row& row : rows) contacts.push_back({row.name, row.city, row.address, row.tel});
  ASSERT_TRUE(WriteFileBytes(path, DataFileOf(contacts))) << path;
}

// The records in file order.
std::vector<Row> RecordsOf(const std::string& path) {
  std::string error;
  EXPECT_TRUE(ReadDataFile(path, TableOrder::AsInTheFile, error)) << error;
  // The records are copied into strings because the table is global and the next call overwrites
  // it.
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
  // Text that had to be changed is no failure: it is reported on standard output, with status 0
  // and nothing on standard error.
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The code page has "á" and "í" but neither "ř" nor "ě", so "Dvořák" loses one accent and
  // "Náměstí" keeps two of its three.
  const std::vector<Row> expected = {
      {"Dvor\xA0k Anton\xA1n", "Nelahozeves", "N\xA0mest\xA1 M\xA1ru 123", "+420 777 888"},
      {"Novak Ana", "Ljubljana", "Presernova 1", "041 111 222"},
      {"Cher", "", "", "555 0100"},
  };
  EXPECT_EQ(RecordsOf("peoplex.dat"), expected);
  // The file is nothing but records of a fixed size, with no header or end mark, so its length
  // tells the number of contacts.
  EXPECT_EQ(ReadFileBytes("peoplex.dat").size(), 3u * kRecordSizeBytes);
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
  ASSERT_TRUE(WriteFileBytes("new.csv", "Name\r\nZ\r\nD\r\n"));
  const ChildRun run = Convert({"import", "--into", "peoplex.dat", "new.csv"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // An import rewrites the old records in their sorted order instead of appending behind them: C,
  // A, B becomes A, B, C. The new Z and D are not sorted in.
  const std::vector<Row> expected = {
      {"A", "", "", ""}, {"B", "", "", ""}, {"C", "", "", ""}, {"Z", "", "", ""}, {"D", "", "", ""}};
  EXPECT_EQ(RecordsOf("peoplex.dat"), expected);
}

TEST(ConvertCommand, ADuplicateIsNotAddedTwiceAndATrailingSpaceMakesAnother) {
  ScratchFolder folder;
  const ChildRun run = Convert({"import", "--into", "peoplex.dat", Fixture("duplicates.vcf")});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  ASSERT_EQ(RecordsOf("peoplex.dat").size(), 2u);
  // Equality covers all four fields to the last space, so the same name with "Ljubljana " as its
  // city is a second contact.
  EXPECT_EQ(RecordsOf("peoplex.dat")[1].city, "Ljubljana ");
  EXPECT_TRUE(Contains(run.out, ":7: \"Novak Ana\": already in the directory, not added\n")) << run.out;
  EXPECT_TRUE(Contains(run.out, "Read 3 contacts: 2 added, 1 already there.\n")) << run.out;
  // The same file again adds nothing and leaves the file as it was.
  const std::string before = ReadFileBytes("peoplex.dat");
  // In the second run all three cards meet an equal contact in the data file, where in the first
  // run one met a card read just before it.
  const ChildRun again = Convert({"import", "--into", "peoplex.dat", Fixture("duplicates.vcf")});
  EXPECT_EQ(again.exit_status, 0);
  EXPECT_TRUE(Contains(again.out, "Read 3 contacts: 0 added, 3 already there.\n")) << again.out;
  EXPECT_EQ(ReadFileBytes("peoplex.dat"), before);
}

TEST(ConvertCommand, TheThreeHundredFirstContactIsLeftOutAndNamed) {
  ScratchFolder folder;
  std::vector<Row> rows;
  // Counting from 1000 gives all the names the same length, so that sorting them as text keeps
  // them in the order of their numbers. 299 contacts leave exactly one place free.
  for (int i = 0; i < 299; ++i) rows.push_back({"Person " + std::to_string(1000 + i), "", "", ""});
  WriteDataFile("peoplex.dat", rows);
  ASSERT_TRUE(WriteFileBytes("more.csv", "Name,Tel\r\nPerson 1005,\r\nNew One,1\r\nNew Two,2\r\n"));
  const ChildRun run = Convert({"import", "--into", "peoplex.dat", "more.csv"});
  // Status 4 means that some contacts were left out; what fitted was written all the same.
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
  // 301 is the first count beyond the limit. The import must stop before it writes, as saving the
  // first 300 would lose a contact; the export refuses such a file too.
  WriteDataFile("peoplex.dat", std::vector<Row>(301, Row{"x", "", "", ""}));
  const std::string before = ReadFileBytes("peoplex.dat");
  const ChildRun run = Convert({"import", "--into", "peoplex.dat", Fixture("duplicates.vcf")});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_TRUE(Contains(run.err, "holds more than 300 contacts")) << run.err;
  EXPECT_EQ(ReadFileBytes("peoplex.dat"), before);
  EXPECT_EQ(Convert({"export", "--from", "peoplex.dat"}).exit_status, 1);
}

TEST(ConvertCommand, ADryRunPrintsTheTableAndWritesNothing) {
  ScratchFolder folder;
  WriteDataFile("peoplex.dat", {{"Old", "Town", "", ""}});
  const std::string before = ReadFileBytes("peoplex.dat");
  const ChildRun run =
      Convert({"import", "--dry-run", "--into", "peoplex.dat", Fixture("latin1-unlabelled.vcf")});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(ReadFileBytes("peoplex.dat"), before);
  // Columns are padded by characters and not by octets: "ü" takes two octets in UTF-8, yet "Köln"
  // stands under "Town". A row ends with its last filled field.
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
  // The folder "new" would appear in this list if the dry run had prepared its target.
  EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"peoplex.dat"});
}

TEST(ConvertCommand, DamagedInputNamesFileAndLineAndWritesNothing) {
  ScratchFolder folder;
  struct Case {
    std::string file;
    std::string where;
  };
  // The first two are found out by the parser, which names the line; the other two by the system
  // when the file is opened or read, so there is no line to name.
  const Case cases[] = {
      {Fixture("damaged-card-without-end.vcf"), Fixture("damaged-card-without-end.vcf") + ":5: "},
      {Fixture("damaged-quote-never-closed.csv"), Fixture("damaged-quote-never-closed.csv") + ":3: "},
      {"missing.vcf", "cannot read missing.vcf: No such file or directory; nothing was imported"},
      {".", "cannot read .: Is a directory; nothing was imported"},
  };
  for (const Case& c : cases) {
    // A sound file comes first on purpose: its contacts must not be written either when a later
    // input fails.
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
  const std::string before = ReadFileBytes("peoplex.dat");
  // O_CLOEXEC keeps this descriptor out of the converter, which therefore meets the lock as any
  // other process would.
  const int holder = open("peoplex.dat", O_RDWR | O_CLOEXEC);
  ASSERT_EQ(LockWholeFile(holder), FileLock::Taken);
  const ChildRun refused = Convert({"import", "--into", "peoplex.dat", Fixture("duplicates.vcf")});
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_EQ(
      refused.err,
      "peoplex-convert: peoplex.dat is in use by Peoplex or another import; close Peoplex and try again\n");
  EXPECT_EQ(ReadFileBytes("peoplex.dat"), before);
  // Closing the descriptor gives up the lock, and the same import then goes through: the old
  // contact plus two different ones from the fixture.
  close(holder);
  EXPECT_EQ(Convert({"import", "--into", "peoplex.dat", Fixture("duplicates.vcf")}).exit_status, 0);
  EXPECT_EQ(RecordsOf("peoplex.dat").size(), 3u);
}

TEST(ConvertCommand, TheDefaultDataFileIsTheOneTheInstalledPeoplexUses) {
  ScratchFolder folder;
  const std::string base = folder.Path();
  struct Case {
    Environment environment;
    std::string data_file;
  };
  // Each case leaves out or empties the variable that the one before relied on: PEOPLEX_DIR comes
  // first, then XDG_DATA_HOME, then HOME. An empty PEOPLEX_DIR counts as not set. The file lies
  // directly in PEOPLEX_DIR, but in a "peoplex" folder under the other two.
  const Case cases[] = {
      {{{"PEOPLEX_DIR", base + "/own/dir"}, {"XDG_DATA_HOME", base + "/xdg"}}, base + "/own/dir/peoplex.dat"},
      {{{"XDG_DATA_HOME", base + "/xdg"}, {"HOME", base + "/home"}}, base + "/xdg/peoplex/peoplex.dat"},
      {{{"PEOPLEX_DIR", ""}, {"HOME", base + "/home"}}, base + "/home/.local/share/peoplex/peoplex.dat"},
  };
  for (const Case& c : cases) {
    // None of the folders is made beforehand, so the import has to create the whole chain, such as
    // both levels of "own/dir".
    const ChildRun run = Convert({"import", Fixture("fold-inside-utf8-character.vcf")}, {}, c.environment);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, c.data_file + " now holds 1 contact.\n")) << run.out;
    ASSERT_EQ(ReadFileBytes(c.data_file).size(), static_cast<size_t>(kRecordSizeBytes)) << c.data_file;
    struct stat info;
    ASSERT_EQ(stat(c.data_file.substr(0, c.data_file.rfind('/')).c_str(), &info), 0);
    // The mask takes off the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "the data folder is the user's alone";
    // Export without --from must arrive at the file that the import has just written.
    const ChildRun exported = Convert({"export", "--format", "csv"}, {}, c.environment);
    EXPECT_EQ(exported.out, "Name,City,Address,Tel\r\nAntonín Dvorák,,,\r\n") << exported.err;
  }
  // With an empty HOME and neither of the other variables there is no place to look, which is a
  // failure and not an empty export.
  const ChildRun nowhere = Convert({"export"}, {}, {{"HOME", ""}});
  EXPECT_EQ(nowhere.exit_status, 1);
}

// Every byte the page can hold in a field survives, except the control bytes below 32 and 127.
std::vector<Row> AwkwardContacts() {
  // The 128 bytes from 0x80 to 0xFF are shared out below: 28 + 22 + 35 + 15 fill one contact to
  // the limit of all four fields, and the remaining 28 make the name of the next, so none is left
  // untested.
  std::string all_letters;
  for (int byte = 128; byte < 256; ++byte) all_letters += static_cast<char>(byte);
  // The other rows hold what a format could lose or misread: spaces at the ends and in pairs, the
  // separators, quotes and backslashes of CSV and vCard, and a contact without a name.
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
    const ChildRun exported = Convert({"export", "--format", format, "--from", "original.dat"});
    ASSERT_EQ(exported.exit_status, 0) << exported.err;
    const std::string copy = std::string("copy-") + format + ".dat";
    // No format is given and "-" has no file name to tell it, so the import must recognise it from
    // the text itself.
    const ChildRun imported = Convert({"import", "--into", copy, "-"}, exported.out);
    EXPECT_EQ(imported.exit_status, 0) << imported.err;
    EXPECT_TRUE(Contains(imported.out, "Read 8 contacts: 8 added.\n")) << imported.out;
    EXPECT_EQ(RecordsOf(copy), AwkwardContacts()) << format;
    // Nothing gets sorted, since the target does not exist and all eight contacts are new. The
    // bytes are compared as well as the fields because the records have a fixed size, and the room
    // behind a short text must agree too.
    EXPECT_EQ(ReadFileBytes(copy), ReadFileBytes("original.dat")) << format;
  }
}

TEST(ConvertCommand, ExportWritesToAFileAndTakesTheFormatFromItsName) {
  ScratchFolder folder;
  WriteDataFile("peoplex.dat", {{"Novak Ana", "Ljubljana", "", ""}});
  // Options are taken both as --from=value and, below, as two separate arguments.
  EXPECT_EQ(Convert({"export", "--from=peoplex.dat", "--out=list.csv"}).exit_status, 0);
  EXPECT_EQ(ReadFileBytes("list.csv"), "Name,City,Address,Tel\r\nNovak Ana,Ljubljana,,\r\n");
  EXPECT_EQ(Convert({"export", "--from", "peoplex.dat", "--out", "cards.vcf"}).exit_status, 0);
  // The first two lines are 13 octets each with their CRLF, 26 in all.
  EXPECT_EQ(ReadFileBytes("cards.vcf").substr(0, 26), "BEGIN:VCARD\r\nVERSION:3.0\r\n");
  // An import creates a missing data file, but an export has nothing to give and fails.
  const ChildRun missing = Convert({"export", "--from", "nothing.dat"});
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_EQ(missing.err, "peoplex-convert: there is no data file nothing.dat\n");
}

TEST(ConvertCommand, CommandLineMistakesGiveStatus2AndTheUsage) {
  // In order: no command, an import without input, an export with an argument it does not take, an
  // unknown format, an unknown command, an option without its value, and an unknown option. The
  // inputs named here need not exist, because the command line is refused with status 2 before a
  // missing file could give status 3.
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
    EXPECT_EQ(run.out, "");
  }
  const ChildRun help = Convert({"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_TRUE(Contains(help.out, "\"Surname Given\" from the structured name")) << help.out;
  // The help shows the shell expression as text; the variables in it are not filled in.
  EXPECT_TRUE(Contains(help.out, "${XDG_DATA_HOME:-$HOME/.local/share}/peoplex/peoplex.dat")) << help.out;
  const ChildRun version = Convert({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.out, "peoplex-convert 2.0.0\n");
}

TEST(ConvertCommand, TheConverterMapsNoWindowLibrary) {
  const xtest::ToolResult ldd = xtest::RunTool({"ldd", PEOPLEX_CONVERT}, xtest::BaseEnvironment(), 10000);
  EXPECT_EQ(ldd.exit_status, 0) << ldd.errors;
  const std::string& libraries = ldd.output;
  // Finding libc shows that ldd really gave a list, without which the checks below would pass on
  // empty output.
  EXPECT_TRUE(Contains(libraries, "libc.so")) << libraries;
  // The names are searched for as parts of the text, so any version of a library is found, and ldd
  // also lists those that come in through another library.
  for (const char* window_library : {"SDL", "libX11", "libxcb", "libGL", "libwayland"}) {
    EXPECT_FALSE(Contains(libraries, window_library)) << libraries;
  }
}

// What the converter does when its standard files are closed or full: a closed input is no input,
// a report nobody can read is a failure at the end, and no data or report ever lands on a
// descriptor that was meant for something else.
TEST(ConvertCommand, ClosedOrFullStandardFilesAreSaidAndTheStatusTellsIt) {
  // The inner function holds its own copy of the list, because the parameter is gone by the time
  // the child calls it.
  const auto close_fds = [](std::vector<int> fds) {
    return [fds] {
      for (const int fd : fds) close(fd);
    };
  };
  // A write to /dev/full fails with "No space left on device", so the output is open but takes
  // nothing.
  const auto full_output = [] { dup2(open("/dev/full", O_WRONLY), STDOUT_FILENO); };
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::function<void()> prepare;
    int exit_status;
    std::string err;  // the whole of standard error; "" also when it is closed
    size_t records;   // in peoplex.dat afterwards, when it exists
    bool data_file;   // whether peoplex.dat exists afterwards
  };
  const std::string cards = Fixture("duplicates.vcf");
  // The status follows the step that failed. Input that can't be read gives 3, and no data file
  // appears. A lost report gives 1, but it comes after the save, so the two contacts are there. A
  // dry run with a full output also gives 1, and its message must not claim a save.
  const Case cases[] = {
      {"standard input closed",
       {"import", "--into", "peoplex.dat", "-"},
       close_fds({0}),
       3,
       "peoplex-convert: cannot read standard input: it is closed; nothing was imported\n",
       0,
       false},
      {"standard input a folder",
       {"import", "--into", "peoplex.dat", "-"},
       [] { dup2(open("/", O_RDONLY), STDIN_FILENO); },
       3,
       "peoplex-convert: cannot read standard input: Is a directory; nothing was imported\n",
       0,
       false},
      {"standard output closed",
       {"import", "--into", "peoplex.dat", cards},
       close_fds({1}),
       1,
       "peoplex-convert: standard output is closed, the report is lost; the data file was written\n",
       2,
       true},
      {"standard output full",
       {"import", "--into", "peoplex.dat", cards},
       full_output,
       1,
       "peoplex-convert: cannot write the report to standard output: No space left on device; the data file "
       "was written\n",
       2,
       true},
      {"dry run, output full",
       {"import", "-n", "--into", "peoplex.dat", cards},
       full_output,
       1,
       "peoplex-convert: cannot write the report to standard output: No space left on device; nothing was "
       "written\n",
       0,
       false},
      {"all three closed", {"import", "--into", "peoplex.dat", cards}, close_fds({0, 1, 2}), 1, "", 2, true},
      {"export, output full",
       {"export", "--from", "old.dat"},
       full_output,
       1,
       "peoplex-convert: cannot write the export to standard output: No space left on device; it is "
       "incomplete\n",
       0,
       false},
      {"export, output closed",
       {"export", "--from", "old.dat"},
       close_fds({1}),
       1,
       "peoplex-convert: standard output is closed, the export is lost; it is incomplete\n",
       0,
       false},
  };
  for (const Case& c : cases) {
    // Each case gets a folder of its own, so that a data file written by one can't be taken for
    // the work of the next.
    ScratchFolder folder;
    WriteDataFile("old.dat", {{"Old", "", "", ""}});
    const ChildRun run = Convert(c.args, {}, {}, c.prepare);
    EXPECT_EQ(run.exit_status, c.exit_status) << c.what << ": " << run.err;
    if (!c.err.empty()) {
      EXPECT_EQ(run.err, c.err) << c.what;
    }
    EXPECT_EQ(PathExists("peoplex.dat"), c.data_file) << c.what;
    // Nothing but whole records: no report and no message went into the data file.
    if (c.data_file) {
      // A newly opened file gets the lowest free descriptor. With 1 closed, the data file could
      // become number 1 and the report would be written into it; a size of exactly two records
      // rules that out.
      EXPECT_EQ(ReadFileBytes("peoplex.dat").size(), c.records * kRecordSizeBytes) << c.what;
    }
  }
}

// Standard error closed at start is held on the null device from the first moment, so that the
// files the converter opens (the data file it locks, its temporary files) never take its place and
// its messages. Seen while the converter waits for its input, with its files open.
TEST(ConvertCommand, AClosedStandardErrorIsHeldOnTheNullDevice) {
  ScratchFolder folder;
  WriteDataFile("peoplex.dat", {{"Old", "", "", ""}});
  // The test holds the write end of the pipe and sends nothing at first, so the converter stays
  // blocked in its read long enough to be looked at.
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  xtest::BackgroundProcess converter;
  xtest::ProcessLaunch launch;
  launch.program = PEOPLEX_CONVERT;
  launch.argv = {"peoplex-convert", "import", "--into", "peoplex.dat", "-"};
  launch.environment = {"PATH=/usr/bin:/bin", "HOME=/nonexistent-home", "LANG=C.UTF-8"};
  launch.stdin_fd = input[0];
  // This closes the descriptor in the child just before the program starts, so the converter
  // begins without a standard error.
  launch.before_exec = [] { close(STDERR_FILENO); };
  ASSERT_TRUE(converter.Start(launch)) << converter.Failure();
  close(input[0]);
  const std::string proc = "/proc/" + std::to_string(converter.Pid());
  std::string error_file;
  // 500 tries with 10 ms between them give it about five seconds to start and reach its read. If
  // it never does, error_file stays empty and the comparison below fails.
  for (int tries = 0; tries < 500; ++tries) {
    char link[256];
    // readlink puts no zero at the end, so the text is taken by its length further down.
    const ssize_t length = readlink((proc + "/fd/2").c_str(), link, sizeof link);
    const std::string stat = ReadFileBytes(proc + "/stat");
    // The program name stands in brackets in this file and may itself hold spaces or brackets, so
    // the state letter is looked for behind the last one: a space, then the letter. "S" is a
    // process asleep, here in its wait for input.
    const size_t state_at = stat.rfind(')');
    if (length > 0 && state_at != std::string::npos && stat.substr(state_at + 2, 1) == "S") {
      error_file.assign(link, static_cast<size_t>(length));
      break;
    }
    usleep(10000);
  }
  const std::string record = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Novak Ana\r\nN:Novak;Ana;;;\r\nEND:VCARD\r\n";
  EXPECT_EQ(write(input[1], record.data(), record.size()), static_cast<ssize_t>(record.size()));
  // Closing the write end is what tells the converter that its input is complete.
  close(input[1]);
  EXPECT_EQ(converter.WaitForExit(10000), std::optional<int>(0));
  // Checked only after the process has ended, so that a wrong answer does not leave it waiting.
  EXPECT_EQ(error_file, "/dev/null");
  // The old contact and the new one, and no message between them.
  EXPECT_EQ(ReadFileBytes("peoplex.dat").size(), 2 * kRecordSizeBytes);
}

// With few descriptors to spare an import either does all or fails naming the real cause, and the
// data file is the old one or the new one.
TEST(ConvertCommand, AShortageOfDescriptorsIsSaidAsSuchAndLeavesTheFileWhole) {
  ScratchFolder folder;
  WriteDataFile("old.dat", {{"Old", "", "", ""}});
  const std::string old_bytes = ReadFileBytes("old.dat");
  bool some_failed = false;
  // A limit of 5 allows the descriptors 0 to 4, which is two besides the standard three; 9 allows
  // six.
  for (const int descriptors : {5, 6, 7, 8, 9}) {
    // Written anew for each limit, since a run that succeeded has changed the file.
    ASSERT_TRUE(WriteFileBytes("peoplex.dat", old_bytes));
    const auto limit = [descriptors] {
      // What the test runner left open would count against the limit.
      for (int fd = 3; fd < 1024; ++fd) close(fd);
      // The hard limit is lowered together with the soft one, so the converter can't raise it
      // again for itself.
      const rlimit most = {static_cast<rlim_t>(descriptors), static_cast<rlim_t>(descriptors)};
      setrlimit(RLIMIT_NOFILE, &most);
    };
    const ChildRun run =
        Convert({"import", "--into", "peoplex.dat", Fixture("duplicates.vcf")}, {}, {}, limit);
    const std::string bytes = ReadFileBytes("peoplex.dat");
    if (run.exit_status == 0) {
      EXPECT_EQ(bytes.size(), 3u * kRecordSizeBytes) << descriptors;
      continue;
    }
    some_failed = true;
    // Which status it is depends on what could not be opened: an input gives 3, anything else 1.
    EXPECT_TRUE(run.exit_status == 1 || run.exit_status == 3) << descriptors << ": " << run.err;
    EXPECT_TRUE(Contains(run.err, "Too many open files") || Contains(run.err, "too many open files"))
        << descriptors << ": " << run.err;
    EXPECT_EQ(bytes, old_bytes) << descriptors << ": " << run.err;
  }
  // Guards the test itself: if every limit were enough, the branch above would never run and
  // nothing would have been checked.
  EXPECT_TRUE(some_failed) << "no limit was tight enough to matter";
}

TEST(ConvertCommand, ExportRefusesAnOutputThatIsTheDataFileItself) {
  ScratchFolder folder;
  WriteDataFile("peoplex.dat", {{"Novak Ana", "Ljubljana", "", ""}});
  const std::string before = ReadFileBytes("peoplex.dat");
  ASSERT_EQ(symlink("peoplex.dat", "link.vcf"), 0);
  // A hard link is a second name for the same file, which no resolving of paths reveals, so the
  // converter has to compare the files and not their names.
  ASSERT_EQ(link("peoplex.dat", "hard.vcf"), 0);
  // The folder must exist, or "sub/../peoplex.dat" would not lead anywhere.
  ASSERT_EQ(mkdir("sub", 0700), 0);
  // The lock is held during all the attempts, so the refusal must give the true reason and not say
  // that the file is in use.
  const int holder = open("peoplex.dat", O_RDWR | O_CLOEXEC);
  ASSERT_EQ(LockWholeFile(holder), FileLock::Taken) << "as while Peoplex holds it";
  for (const char* out : {"peoplex.dat", "./peoplex.dat", "sub/../peoplex.dat", "link.vcf", "hard.vcf"}) {
    const ChildRun run = Convert({"export", "--from", "peoplex.dat", "--out", out});
    EXPECT_EQ(run.exit_status, 1) << out;
    EXPECT_EQ(run.err,
              std::string("peoplex-convert: ") + out + " is the data file itself; nothing was written\n");
    EXPECT_EQ(ReadFileBytes("peoplex.dat"), before) << out;
  }
  close(holder);
}

// A real file-size limit makes the write of the new export fail half-way.
TEST(ConvertCommand, AFailedExportLeavesTheEarlierFileWholeAndASuccessKeepsItsModeAndLink) {
  ScratchFolder folder;
  std::vector<Row> rows;
  // The lines of one card come to at least 104 octets, so 40 cards make 4,160 or more, just beyond
  // the limit of 4,096 set below. With 39 the export could fit in 4,056 and would not fail.
  for (int i = 0; i < 40; ++i)
    rows.push_back({"Person " + std::to_string(1000 + i), "City", "Street 1", "123"});
  WriteDataFile("peoplex.dat", rows);
  const std::string earlier = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Earlier\r\nEND:VCARD\r\n";
  ASSERT_TRUE(WriteFileBytes("earlier.vcf", earlier));
  // A mode unlike the usual 0644, so that a file replaced without regard to it would be noticed.
  chmod("earlier.vcf", 0640);
  ASSERT_EQ(symlink("earlier.vcf", "link.vcf"), 0);
  const auto size_limit = [] {
    // By default this signal would kill the converter at the limit. When it is ignored, the write
    // fails with "File too large" instead, and an ignored signal stays ignored when the new
    // program starts.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
  };
  for (const char* out : {"earlier.vcf", "link.vcf"}) {
    const ChildRun failed = Convert({"export", "--from", "peoplex.dat", "--out", out}, {}, {}, size_limit);
    EXPECT_EQ(failed.exit_status, 1) << out;
    EXPECT_EQ(failed.err,
              std::string("peoplex-convert: cannot write ") + out + ": File too large; it is as it was\n");
    EXPECT_EQ(ReadFileBytes("earlier.vcf"), earlier) << out;
    // The list also shows that the half-written export has left no temporary file behind, and that
    // the link is still there.
    EXPECT_EQ(FolderEntries("."), (std::vector<std::string>{"earlier.vcf", "link.vcf", "peoplex.dat"}))
        << out;
  }
  const ChildRun fresh = Convert({"export", "--from", "peoplex.dat", "--out", "new.vcf"}, {}, {}, size_limit);
  EXPECT_EQ(fresh.err, "peoplex-convert: cannot write new.vcf: File too large; nothing was written\n");
  EXPECT_FALSE(PathExists("new.vcf"));
  // Without the limit: the link stays a link, the file keeps its mode, a new file gets the umask's.
  EXPECT_EQ(Convert({"export", "--from", "peoplex.dat", "--out", "link.vcf"}).exit_status, 0);
  // A new file asks for 0666, and the umask 027 leaves 0640 of it.
  EXPECT_EQ(Convert({"export", "--from", "peoplex.dat", "--out", "new.vcf"}, {}, {}, [] { umask(027); })
                .exit_status,
            0);
  struct stat info;
  // lstat looks at the link itself, where stat would follow it to the file.
  ASSERT_EQ(lstat("link.vcf", &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  ASSERT_EQ(stat("earlier.vcf", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  ASSERT_EQ(stat("new.vcf", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  // A umask that masks everything, as a browser's runtime has, still gives the owner the file.
  EXPECT_EQ(Convert({"export", "--from", "peoplex.dat", "--out", "masked.vcf"}, {}, {}, [] { umask(0777); })
                .exit_status,
            0);
  ASSERT_EQ(stat("masked.vcf", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The export through the link reached the file behind it, and a file and standard output receive
  // the same bytes.
  EXPECT_EQ(ReadFileBytes("earlier.vcf"), ReadFileBytes("new.vcf"));
  EXPECT_EQ(ReadFileBytes("earlier.vcf"), Convert({"export", "--from", "peoplex.dat"}).out);
}

TEST(ConvertCommand, AnImportRemovesTheLeftoversOfCutShortSavesOnlyUnderTheLock) {
  ScratchFolder folder;
  WriteDataFile("peoplex.dat", {{"Old", "", "", ""}});
  // A leftover is a dot, the name of the data file, another dot and exactly six characters. The
  // names to keep each miss one point: seven characters, three, another data file, and no leading
  // dot.
  const std::vector<std::string> leftovers = {".peoplex.dat.a1B2c3", ".peoplex.dat.XXXXXX"};
  const std::vector<std::string> kept = {".peoplex.dat.toolong", ".peoplex.dat.abc", ".other.dat.a1B2c3",
                                         "peoplex.dat.a1B2c3"};
  for (const std::string& name : leftovers) WriteFileBytes(name, "cut");
  for (const std::string& name : kept) WriteFileBytes(name, "not ours");
  // "folder" has six letters, so this name fits the pattern, but a directory is no leftover and
  // must stay.
  ASSERT_EQ(mkdir(".peoplex.dat.folder", 0700), 0);
  const int holder = open("peoplex.dat", O_RDWR | O_CLOEXEC);
  ASSERT_EQ(LockWholeFile(holder), FileLock::Taken);
  // While another process has the lock, such a file may be the save it is just writing, so a
  // refused import must leave them all alone.
  EXPECT_EQ(Convert({"import", "--into", "peoplex.dat", Fixture("duplicates.vcf")}).exit_status, 1);
  for (const std::string& name : leftovers)
    EXPECT_TRUE(PathExists(name.c_str())) << "removed without the lock";
  close(holder);
  EXPECT_EQ(Convert({"import", "--into", "peoplex.dat", Fixture("duplicates.vcf")}).exit_status, 0);
  for (const std::string& name : leftovers) EXPECT_FALSE(PathExists(name.c_str())) << name;
  for (const std::string& name : kept) EXPECT_TRUE(PathExists(name.c_str())) << name;
  EXPECT_TRUE(PathExists(".peoplex.dat.folder"));
}

#if defined(__SANITIZE_ADDRESS__)
// A constant and not an #if around the tests, so that both of them are compiled in every build and
// merely skipped in this one.
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

// Every row is settled as it is read and only its report line is kept (on disk): 300,000 rows of
// one contact (9 MB) fit in an address space of 64 MiB, which held them all decoded before.
TEST(ConvertCommand, ManyRowsAreSettledAsTheyAreReadNotHeld) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "the address sanitizer needs more address space than the limit";
  ScratchFolder folder;
  constexpr int kRows = 300000;
  std::string csv = "Name,City,Address,Tel\r\n";
  for (int i = 0; i < kRows; ++i) csv += "Same Person,Town,Street 1,123\r\n";
  ASSERT_TRUE(WriteFileBytes("same.csv", csv));
  const auto memory_limit = [] {
    // The limit is in bytes: 64 shifted left by 20 is 67,108,864. It counts everything the process
    // maps, including its program and libraries.
    const rlimit limit = {64L << 20, 64L << 20};
    setrlimit(RLIMIT_AS, &limit);
  };
  const ChildRun run = Convert({"import", "--into", "peoplex.dat", "same.csv"}, {}, {}, memory_limit);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "same.csv:300001: \"Same Person\": already in the directory, not added\n"));
  // Only the first row is added. A failure prints just the start of the report, which has a line
  // for each of the other 299,999.
  EXPECT_TRUE(Contains(run.out, "Read 300000 contacts: 1 added, 299999 already there.\n"))
      << run.out.substr(0, 200);
  EXPECT_EQ(RecordsOf("peoplex.dat").size(), 1u);
}

// A sparse file of 2 GiB takes no room on the disk, but more memory than the limit allows.
TEST(ConvertCommand, RunningOutOfMemoryIsAMessageAndStatus3) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "the address sanitizer needs more address space than the limit";
  ScratchFolder folder;
  const int big = open("big.csv", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  // The L is needed, as 2 shifted left by 30 does not fit in an int. The file reads as zero bytes
  // without a single line break, so there is no finished row that a reader could settle and let
  // go.
  ASSERT_EQ(ftruncate(big, 2L << 30), 0);
  close(big);
  const auto memory_limit = [] {
    const rlimit limit = {256L << 20, 256L << 20};
    setrlimit(RLIMIT_AS, &limit);
  };
  const ChildRun run = Convert({"import", "--into", "peoplex.dat", "big.csv"}, {}, {}, memory_limit);
  EXPECT_EQ(run.exit_status, 3) << run.err;
  // The exact message shows that the failed allocation was caught and reported; an uncaught one
  // would have ended the process with a signal.
  EXPECT_EQ(run.err, "peoplex-convert: out of memory while reading the inputs; nothing was imported\n");
  EXPECT_FALSE(PathExists("peoplex.dat"));
}

}  // namespace

// peoplex-convert: brings contacts of other address books (vCard, CSV) into a Peoplex data file,
// takes them out again, and keeps the file in step with a vCard folder. The command line, the
// reading of the inputs and the report; the rules live in the modules it calls. It never opens a
// window.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "convert/csv/csv_reader.h"
#include "convert/import/contact_import.h"
#include "convert/io/contact_file.h"
#include "convert/io/data_folder.h"
#include "convert/io/input_file.h"
#include "convert/io/standard_files.h"
#include "convert/io/whole_file_write.h"
#include "convert/mapping/contact_export.h"
#include "convert/mapping/contact_mapping.h"
#include "convert/mapping/vcard_card.h"
#include "convert/model/directory.h"
#include "convert/model/table_contacts.h"
#include "convert/sync/sync.h"
#include "convert/vcard/vcard_reader.h"
#include "store/contact_table.h"

namespace {

// Parses the command line into one Options, settles the data file path and passes both to Import,
// Export or Sync, whose return value becomes the exit status. Import and Export work through the
// shared contact table: Import builds a Directory from it, adds the people read, and puts the
// result back before printing or saving; Export loads it and turns it into text or cards. Failures
// go to standard error through Fail. Reports and exports sent to standard output finish in
// EndOfOutput, which can still turn a success into a failure.
constexpr int kDone = 0;
// The statuses are listed in kHelp for users and scripts, so a change here needs the same change
// there.
constexpr int kDataFileUnusable = 1;
constexpr int kWrongUsage = 2;
constexpr int kInputUnreadable = 3;
// Not an error stop: the contacts that fitted were saved or synced, and this status only tells the
// caller that others were left out.
constexpr int kDirectoryFull = 4;
// Returned by Sync alone; a folder that ExportVdir cannot write ends with kDataFileUnusable
// instead.
constexpr int kFolderUnusable = 5;

constexpr const char kUsage[] =
    "Usage: peoplex-convert import [--into FILE] [--dry-run] [--format vcard|csv] [--header TEXT] FILE...\n"
    "       peoplex-convert export [--format vcard|csv|vdir] [--from FILE] [--out FILE|DIR]\n"
    "       peoplex-convert sync [--from FILE] [--verbose] DIR\n"
    "       peoplex-convert --help | --version\n";

// This is a printf format, not plain text: its two %d take kMaxContacts in main, so a literal
// percent sign added here must be doubled.
constexpr const char kHelp[] =
    "Brings contacts of other address books into the Peoplex directory, and takes them out.\n"
    "\n"
    "import   adds the contacts of vCard (2.1, 3.0, 4.0) and CSV files; \"-\" is standard input\n"
    "  --into FILE      the data file to add to (default: the one Peoplex uses, see below)\n"
    "  --dry-run        print the report and the directory as it would be; write nothing\n"
    "  --format F       read every input as vcard or csv (default: by name, else by content)\n"
    "  --header TEXT    the header row of a CSV file that has none, e.g. \"Name,E-mail,Tel\"\n"
    "export   writes the directory as vCard 3.0 or CSV, in UTF-8\n"
    "  --format F       vcard, csv, or vdir: one UID.vcf per contact in the folder --out names\n"
    "                   (default: by the --out name, else vcard)\n"
    "  --from FILE      the data file to read (default: the one Peoplex uses)\n"
    "  --out FILE       where to write (default: standard output, also \"-\")\n"
    "sync     two-way sync of the data file (--from) with the vCard folder DIR, one card a file,\n"
    "         as vdirsyncer and khard keep it; the state of the last sync is .peoplex.sync beside\n"
    "         the data file. A contact changed on both sides takes the card's version, and\n"
    "         Peoplex's version is kept as another contact; see peoplex-convert(1).\n"
    "  --verbose        list each number taken without its spaces, not only their count\n"
    "\n"
    "Fields:\n"
    "  Name     \"Surname Given\" from the structured name (N, or the columns of surname and given\n"
    "           name), else the formatted name (FN, or a Name column)\n"
    "  City     the locality of the preferred address, else of the first\n"
    "  Address  the street of that address (else its second line)\n"
    "  Tel      the preferred number, else the first; one longer than 15 is squeezed before it\n"
    "           is cut (\"+49 (0)89 123 45 67\" gives \"+49891234567\")\n"
    "The export and the sync write the name's last word as the given name (N), the words before\n"
    "it as the surname, and FN given name first: \"García López Ana\" is N:García López;Ana.\n"
    "Text goes into code page 437: letters it has are kept, others become Latin ones (\"Dvořák\"\n"
    "gives \"Dvorák\", \"Иван\" \"Ivan\"), the rest \"?\"; text longer than a field (28, 22, 35, 15)\n"
    "is cut.\n"
    "The report lists every such contact. A contact equal to one already there is not added twice;\n"
    "the directory holds at most %d. New contacts follow the old ones, in the order read.\n"
    "\n"
    "Data file: $PEOPLEX_DIR/peoplex.dat when PEOPLEX_DIR is set, else\n"
    "${XDG_DATA_HOME:-$HOME/.local/share}/peoplex/peoplex.dat; an import makes the folder.\n"
    "An import or sync is refused while Peoplex or another import or sync has the file open.\n"
    "\n"
    "Exit status: 0 done; 1 the data file could not be used or the output not written;\n"
    "2 wrong usage; 3 an input is damaged or unreadable, or memory ran out (nothing written);\n"
    "4 done, but contacts were left out because the directory holds %d;\n"
    "5 (sync) the folder could not be read or written (run the sync again to finish it).\n";

// Unknown means "not settled yet" in Options, where the file name or content decides later, but
// "no such format" when FormatNamed returns it.
enum class Format { Unknown, Vcard, Csv, Vdir };

// The command may also be "help" or "version", set by options rather than words. An empty
// data_file means that none was named, and main then fills in the default.
struct Options {
  std::string command;
  std::string data_file;
  std::string out = "-";
  std::string header;
  Format format = Format::Unknown;
  bool dry_run = false;
  bool verbose = false;
  std::vector<std::string> inputs;
};

std::string InUseMessage(const std::string& data_file) {
  return data_file + " is in use by Peoplex or another import; close Peoplex and try again";
}

// Hands the status back so that a caller can report and leave in one statement, as in "return
// Fail(...)".
int Fail(int status, const std::string& message) {
  std::cerr << "peoplex-convert: " << message << "\n";
  return status;
}

// True when the data file was opened (or made) and locked; otherwise says why it was not.
bool LockTaken(LockedOpen opened, const std::string& data_file, const std::string& error) {
  // The message is printed here, so callers return kDataFileUnusable themselves without calling
  // Fail again.
  switch (opened) {
    case LockedOpen::Opened:
      return true;
    case LockedOpen::InUse:
      Fail(kDataFileUnusable, InUseMessage(data_file));
      return false;
    case LockedOpen::Failed:
      Fail(kDataFileUnusable, error);
      return false;
  }
  return false;
}

bool EndsWith(const std::string& text, const char* end) {
  const size_t size = std::strlen(end);
  // The size test must come first: for "vcf" and ".vcf" the subtraction 3 - 4 would wrap to a huge
  // position and compare would throw.
  return text.size() >= size && text.compare(text.size() - size, size, end) == 0;
}

// The match is exact, so "CSV" is as unknown as a misspelt name, and the caller refuses it.
Format FormatNamed(const std::string& name) {
  if (name == "vcard" || name == "vcf") return Format::Vcard;
  if (name == "csv") return Format::Csv;
  if (name == "vdir") return Format::Vdir;
  return Format::Unknown;
}

// Never gives Vdir, which has to be asked for with --format. Other spellings such as "a.Vcf", and
// "-" for the standard files, stay Unknown and are left to the caller's next rule.
Format FormatOfFileName(const std::string& name) {
  if (EndsWith(name, ".vcf") || EndsWith(name, ".VCF") || EndsWith(name, ".vcard")) return Format::Vcard;
  if (EndsWith(name, ".csv") || EndsWith(name, ".CSV")) return Format::Csv;
  return Format::Unknown;
}

// Returns an error message, empty when the command line is sound.
std::string ParseArguments(int argc, char** argv, Options& options) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool only_files = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::optional<std::string> attached;
    // Splits at the first equals sign, so "--out=a=b" becomes "--out" with the value "a=b". After
    // "--" nothing is split, and a file named "--a=b" keeps its name.
    if (!only_files && arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
      attached = arg.substr(arg.find('=') + 1);
      arg = arg.substr(0, arg.find('='));
    }
    // Takes the attached value, else the next argument, moving the loop index past it so that it
    // is not read again as a file or option. The next argument is taken whatever it looks like,
    // even with a leading dash.
    auto value = [&](std::string& into) -> bool {
      if (attached) {
        into = *attached;
        return true;
      }
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    // The first plain word is the command and the later ones are inputs, wherever options stand
    // between them. A lone "-" counts as a plain word because it names standard input.
    if (only_files || arg == "-" || arg.empty() || arg[0] != '-') {
      if (options.command.empty()) {
        options.command = arg;
      } else {
        options.inputs.push_back(arg);
      }
    } else if (arg == "--") {
      only_files = true;
    } else if (arg == "--help" || arg == "-h") {
      // Returns at once, so the checks below the loop do not apply and "--help" works without a
      // command. An error in an earlier argument is still reported first.
      options.command = "help";
      return {};
    } else if (arg == "--version") {
      options.command = "version";
      return {};
    } else if (arg == "--dry-run" || arg == "-n") {
      options.dry_run = true;
    } else if (arg == "--verbose" || arg == "-v") {
      options.verbose = true;
    } else if (arg == "--into" || arg == "--from" || arg == "--out" || arg == "--format" ||
               arg == "--header") {
      std::string text;
      if (!value(text)) return arg + " needs a value";
      // Both spellings fill the same field, whatever the command; when several are given, the last
      // one counts.
      if (arg == "--into" || arg == "--from") options.data_file = text;
      if (arg == "--out") options.out = text;
      if (arg == "--header") options.header = text;
      if (arg == "--format") {
        options.format = FormatNamed(text);
        if (options.format == Format::Unknown) return "unknown format \"" + text + "\" (vcard, csv or vdir)";
      }
    } else {
      return "unknown option " + arg;
    }
  }
  // These checks wait until every argument is read, since options may follow the command and the
  // inputs they are checked against.
  if (options.command.empty()) return "no command given";
  if (options.command == "import" && options.inputs.empty())
    return "import needs at least one file (\"-\" for standard input)";
  if (options.command == "export" && !options.inputs.empty()) return "export takes no file names; use --out";
  if (options.command == "import" && options.format == Format::Vdir)
    return "import reads vcard or csv; to take in a vCard folder, sync with it";
  if (options.command == "sync" && options.inputs.size() != 1) return "sync needs one vCard folder";
  if (options.command == "export" && options.format == Format::Vdir && options.out == "-")
    return "export --format vdir needs --out DIR";
  if (options.command != "import" && options.command != "export" && options.command != "sync")
    return "unknown command \"" + options.command + "\"";
  return {};
}

std::string PaddedCodePageText(std::string_view code_page_text, size_t width) {
  std::string text = Utf8FromCodePage(code_page_text);
  // The padding is counted on the code page bytes, one per character, not on the UTF-8 text.
  // "Dvorák" is 6 bytes in the code page and 7 in UTF-8; at width 28 it gets 22 spaces and the
  // columns stay aligned.
  if (code_page_text.size() < width) text.append(width - code_page_text.size(), ' ');
  return text;
}

void PrintTable() {
  // Positions in the table start at 1 and Count is the last one in use, so slot 0 is not printed.
  for (int p = 1; p <= Count; ++p) {
    std::string row = std::to_string(p);
    // Right-aligns the position in three columns, "7" becoming "  7"; the size test keeps the
    // unsigned subtraction from wrapping for a longer number.
    row.insert(0, row.size() < 3 ? 3 - row.size() : 0, ' ');
    row += "  " + PaddedCodePageText(ContactTable.Names[p].View(), NameText::kMaxLength);
    row += "  " + PaddedCodePageText(ContactTable.Cities[p].View(), CityText::kMaxLength);
    row += "  " + PaddedCodePageText(ContactTable.Addresses[p].View(), AddressText::kMaxLength);
    row += "  " + Utf8FromCodePage(ContactTable.Tels[p].View());
    row.erase(row.find_last_not_of(' ') + 1);
    std::printf("%s\n", row.c_str());
  }
}

std::string ContactCount(int count) {
  return std::to_string(count) + (count == 1 ? " contact" : " contacts");
}

// Standard output is checked once, at the end: one that took nothing (closed, a full disk) makes
// the run a failure, although what it reported was done.
int EndOfOutput(int status, const char* what, const char* what_was_done) {
  const bool flushed = std::fflush(stdout) == 0;
  // Saved at once, because the calls that follow may change errno before the message is built.
  const int error_number = errno;
  if (WasClosedAtStart(StandardFile::Output)) {
    return Fail(kDataFileUnusable,
                std::string("standard output is closed, ") + what + " is lost; " + what_was_done);
  }
  // A write that failed earlier leaves the stream's error flag set even if this last flush
  // succeeds. errno then says nothing about that failure, so the message is only "a write failed".
  if (!flushed || std::ferror(stdout)) {
    return Fail(kDataFileUnusable, std::string("cannot write ") + what + " to standard output: " +
                                       (flushed ? "a write failed" : std::strerror(error_number)) + "; " +
                                       what_was_done);
  }
  return status;
}

// Reads every input and imports each person into the directory as it is read.
// False with `error` set when an input is damaged or cannot be read.
bool ReadAndImport(const Options& options, Directory& directory, ImportReport& report, std::string& error) {
  std::string bytes;
  for (const std::string& name : options.inputs) {
    if (!ReadInputFile(name, bytes, error)) return false;
    // Settled anew for each input, so one run can mix vCard and CSV files: the option wins, then
    // the file name, then the content. Standard input has no telling name and goes by content
    // unless --format is given.
    Format format = options.format;
    if (format == Format::Unknown) format = FormatOfFileName(name);
    if (format == Format::Unknown) format = LooksLikeVcard(bytes) ? Format::Vcard : Format::Csv;
    // People read before a damaged place are already in the directory when the error comes back,
    // so after a false return the caller must drop the directory.
    const PersonSink take = [&](Person& person) { ImportPerson(directory, name, person, report); };
    const ReadResult read =
        format == Format::Vcard ? ReadVcards(bytes, take) : ReadCsv(bytes, options.header, take);
    if (!read.error.empty()) {
      // A line number above 0 is put after the name, as in "a.vcf:12: ..."; otherwise the error
      // concerns the input as a whole.
      const std::string where = read.error_line > 0 ? name + ":" + std::to_string(read.error_line) : name;
      error = where + ": " + read.error;
      return false;
    }
  }
  return true;
}

int Import(const Options& options) {
  std::string error;
  LockedDataFile file;
  // The table is loaded (and an existing file locked) before the inputs are read, so that each
  // person read is settled at once and none is held; a missing file is made only once every input
  // was read whole.
  const bool create_later = !options.dry_run && !PathExists(options.data_file.c_str());
  // In both cases the file is only read here and no lock is held. A dry run never takes one; for a
  // new file the lock comes with CreateLockedDataFile below.
  if (options.dry_run || create_later) {
    if (!ReadDataFile(options.data_file, TableOrder::AsPeoplexLoads, error))
      return Fail(kDataFileUnusable, error);
  } else {
    if (!LockTaken(OpenLockedDataFile(options.data_file, file, error), options.data_file, error))
      return kDataFileUnusable;
  }
  ImportReport report;
  Directory directory(TableContacts());
  bool read = false;
  try {
    read = ReadAndImport(options, directory, report, error);
  } catch (const std::bad_alloc&) {
    // Caught here and not left to main, so that the data file is closed unchanged and the message
    // can say that nothing was imported.
    error = "out of memory while reading the inputs";
  }
  if (!read) {
    CloseUnchanged(file);
    return Fail(kInputUnreadable, error + "; nothing was imported");
  }
  // Reached only when every input was read whole. It must come before the saving and printing
  // below, which take their contacts from the table and are not handed the directory.
  SetTableContacts(directory.Contacts());
  if (create_later) {
    if (!MakeFolderFor(options.data_file, error)) return Fail(kDataFileUnusable, error);
    if (!LockTaken(CreateLockedDataFile(options.data_file, file, error), options.data_file, error))
      return kDataFileUnusable;
  }
  // Printed before the save, so that a report that cannot be produced still stops the import while
  // the old contents are in place.
  if (!report.lines.WriteTo(stdout)) {
    CloseUnchanged(file);
    return Fail(kDataFileUnusable, std::string("cannot keep the report in a temporary file: ") +
                                       std::strerror(errno) + "; nothing was imported");
  }
  std::printf("%s\n", SummaryLine(report).c_str());
  const int status = report.left_out > 0 ? kDirectoryFull : kDone;
  if (options.dry_run) {
    std::printf("Dry run, nothing written. %s would hold %s:\n", options.data_file.c_str(),
                ContactCount(Count).c_str());
    PrintTable();
    return EndOfOutput(status, "the report", "nothing was written");
  }
  // With nothing added, for instance when every contact was a duplicate, the file is closed
  // without being rewritten.
  if (report.added == 0) {
    CloseUnchanged(file);
  } else if (!SaveAndClose(file, error)) {
    // Pushes the report out before the error goes to standard error, so that the two appear in
    // order when both lead to the same terminal or file.
    std::fflush(stdout);
    return Fail(kDataFileUnusable, error);
  }
  std::printf("%s now holds %s.\n", options.data_file.c_str(), ContactCount(Count).c_str());
  return EndOfOutput(status, "the report",
                     report.added > 0 ? "the data file was written" : "the data file is as it was");
}

// One card a file, each written whole; cards already in the folder under other names stay.
int ExportVdir(const std::string& folder, const std::vector<std::string>& uids) {
  std::string error;
  if (!MakeVdir(folder, error)) return Fail(kDataFileUnusable, error);
  // Must be the same contacts, in the same order, that `uids` was made from: uids[i] is read
  // without a bounds check, so there has to be one entry per contact.
  const std::vector<ContactFields> contacts = TableContacts();
  for (size_t i = 0; i < contacts.size(); ++i) {
    // Stops at the first failure and leaves the earlier cards in place. As i starts at 0 it is
    // also their number: a failure at i = 3 follows three written cards.
    if (!WriteWholeFile(folder + "/" + CardFileName(uids[i]), NewCard(contacts[i], uids[i]), error))
      return Fail(kDataFileUnusable, error + "; the " + std::to_string(i) + " cards before it were written");
  }
  return kDone;
}

int Sync(const Options& options) {
  const std::string& folder = options.inputs[0];
  SyncRun run = RunSync(options.data_file, folder);
  // The events are printed before the outcome is looked at, so a sync that stopped partway still
  // shows what it recorded.
  for (const std::string& line : PrintedReport(run.plan.events, options.verbose))
    std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  // The first three outcomes go on to the summary; the others end here with their own message and
  // status.
  switch (run.outcome) {
    case SyncOutcome::Done:
    case SyncOutcome::LeftOut:
    case SyncOutcome::CardsUnreadable:
      break;
    case SyncOutcome::InUse:
      return Fail(
          kDataFileUnusable,
          options.data_file + " is in use by Peoplex or another import or sync; close Peoplex and try again");
    case SyncOutcome::DataFileUnusable:
      return Fail(kDataFileUnusable, run.error);
    case SyncOutcome::FolderUnusable:
      return Fail(kFolderUnusable, run.error);
  }
  std::printf("%s\n", SyncSummary(run.plan.counts, run.plan.lines.size()).c_str());
  // Checked after the summary because the other cards were synced and their counts still matter to
  // the user.
  if (run.outcome == SyncOutcome::CardsUnreadable) {
    std::fflush(stdout);
    return Fail(kFolderUnusable,
                "cards that could not be read were left as they were, with their contacts; the rest was "
                "synced; run the sync again once they can be read");
  }
  return EndOfOutput(run.outcome == SyncOutcome::LeftOut ? kDirectoryFull : kDone, "the report",
                     "the sync was done");
}

int Export(const Options& options) {
  // An import may start from a missing file, but an export refuses, so that a mistyped path does
  // not yield an empty address book.
  if (!PathExists(options.data_file.c_str()))
    return Fail(kDataFileUnusable, "there is no data file " + options.data_file);
  // SameFile follows links, so a link to the data file is refused as well; writing the export
  // there would replace the contacts with text.
  if (options.out != "-" && SameFile(options.out, options.data_file))
    return Fail(kDataFileUnusable, options.out + " is the data file itself; nothing was written");
  std::string error;
  if (!ReadDataFile(options.data_file, TableOrder::AsInTheFile, error)) return Fail(kDataFileUnusable, error);
  Format format = options.format;
  if (format == Format::Unknown) format = FormatOfFileName(options.out);
  const std::vector<std::string> uids = ExportUids(options.data_file, TableContacts());
  if (format == Format::Vdir) return ExportVdir(options.out, uids);
  // A format still Unknown here, as with "-" or a name without a known ending, is written as
  // vCard.
  const std::string text = format == Format::Csv ? CsvFromTable() : VcardFromTable(uids);
  if (options.out == "-") {
    // The result is not tested here, since a short write sets the stream's error flag, which
    // EndOfOutput checks.
    std::fwrite(text.data(), 1, text.size(), stdout);
    return EndOfOutput(kDone, "the export", "it is incomplete");
  }
  if (!WriteWholeFile(options.out, text, error)) return Fail(kDataFileUnusable, error);
  return kDone;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to run before any file is opened. On POSIX systems a new file gets the lowest free
  // descriptor, so with standard output closed the data file could become descriptor 1 and receive
  // the report.
  ReserveStandardFiles();
  Options options;
  const std::string error = ParseArguments(argc, argv, options);
  if (!error.empty()) {
    std::cerr << "peoplex-convert: " << error << "\n" << kUsage;
    return kWrongUsage;
  }
  if (options.command == "help") {
    std::cout << kUsage << "\n";
    std::printf(kHelp, kMaxContacts, kMaxContacts);
    return kDone;
  }
  if (options.command == "version") {
    std::cout << "peoplex-convert " PEOPLEX_CONVERT_VERSION "\n";
    return kDone;
  }
  // Comes after help and version, which therefore work even when neither HOME nor PEOPLEX_DIR is
  // set.
  if (options.data_file.empty()) options.data_file = DefaultDataFilePath();
  if (options.data_file.empty()) {
    return Fail(kDataFileUnusable,
                "no data file: set HOME or PEOPLEX_DIR, or name one with --into or --from");
  }
  // Catches memory running out anywhere in the commands except while an import reads its inputs,
  // which Import handles itself.
  try {
    if (options.command == "sync") return Sync(options);
    return options.command == "import" ? Import(options) : Export(options);
  } catch (const std::bad_alloc&) {
    return Fail(kInputUnreadable, "out of memory");
  }
}

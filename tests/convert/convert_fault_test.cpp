// The converter's own main run in a forked child with every system call of an import or an export
// made to fail in turn through the gate: each errno a full or failing disk gives, once and from
// then on, a signal storm and short counts. Afterwards the data file and the output are the old
// ones or the new ones (or the message says the in-place rewrite may have cut the file), a run
// that ends with 0 did everything, a failure is one line on standard error that says what the
// file holds, and no temporary file is left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/system_calls.h"
#include "tests/support/background_process.h"
#include "tests/support/data_records.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

// The converter's main, built into this test under another name.
int ConverterMain(int argc, char** argv);

namespace {

// Neither contact is among the old ones, so a finished import has to change the data file. The
// second card has no N line and the first no ADR, so the two take different fields through the
// import.
constexpr const char kCards[] =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Novak;Ana;;;\r\nFN:Ana Novak\r\nTEL:01 234\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Kos Bor\r\nADR:;;Trg 1;Celje;;;\r\nEND:VCARD\r\n";
constexpr const char kEarlierExport[] = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Earlier\r\nEND:VCARD\r\n";

enum class Command { ImportRenamed, ImportInPlaceFromStandardInput, ExportToFile };

struct Scenario {
  const char* name;
  Command command;
};

struct Outcome {
  int exit_status = -1;  // -1: killed by a signal or hung
  std::string out;
  std::string err;
  std::string data_file;
  // Bytes of out.vcf after an export. Both imports leave it empty, so comparing it with the clean
  // run holds trivially for them.
  std::string output;
  std::vector<std::string> entries;  // of the folder, afterwards
  // Calls the child counted, sent back through a pipe; 0 when the child ended before it could
  // report.
  int calls = 0;
};

// A data file of 12 contacts, so that an in-place rewrite cut short cannot pass for either file.
std::string OldDataFile() {
  std::vector<TestContact> contacts;
  for (int i = 0; i < 12; ++i) contacts.push_back({"Old Person " + std::to_string(10 + i), "", "", ""});
  return DataFileOf(contacts);
}

// The converter's main run in a forked child with `fault` set. The number of calls it made and
// the kinds of the first kMaxLoggedCalls come back through a pipe.
struct ChildRun {
  int exit_status = -1;  // -1: killed by a signal or hung
  int calls_made = 0;
  std::vector<SystemCall> calls;
};

ChildRun RunMainInChild(std::vector<std::string> args, const InjectedFault& fault,
                        const xtest::ProcessLaunch& wiring) {
  int report[2];
  if (pipe(report) != 0) return {};
  xtest::BackgroundProcess child;
  const bool started = child.StartBody(
      [&] {
        close(report[0]);
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        InjectFault(fault);
        const int status = ConverterMain(static_cast<int>(args.size()), argv.data());
        std::vector<int> made = {SystemCallsMade()};
        for (int n = 1; n <= std::min(made[0], kMaxLoggedCalls); ++n)
          made.push_back(static_cast<int>(LoggedCall(n)));
        ClearFault();
        if (write(report[1], made.data(), made.size() * sizeof(int)) < 0) _exit(125);
        std::fflush(nullptr);
        _exit(status);
      },
      wiring);
  close(report[1]);
  EXPECT_TRUE(started) << child.Failure();
  const std::optional<int> status = started ? child.WaitForExit(10000) : std::nullopt;
  if (!status) child.Kill();
  ChildRun run;
  run.exit_status = status.value_or(-1);
  if (read(report[0], &run.calls_made, sizeof run.calls_made) != sizeof run.calls_made) run.calls_made = 0;
  int kind = 0;
  while (read(report[0], &kind, sizeof kind) == sizeof kind)
    run.calls.push_back(static_cast<SystemCall>(kind));
  close(report[0]);
  return run;
}

Outcome RunConverter(const Scenario& scenario, const InjectedFault& fault) {
  ScratchFolder folder;
  WriteFileBytes("peoplex.dat", OldDataFile());
  WriteFileBytes("cards.vcf", kCards);
  std::vector<std::string> args = {"peoplex-convert", "import", "--into", "peoplex.dat", "cards.vcf"};
  xtest::ProcessLaunch wiring;
  wiring.out_path = folder.Path() + ".out";
  wiring.err_path = folder.Path() + ".err";
  if (scenario.command == Command::ImportInPlaceFromStandardInput) {
    chmod("peoplex.dat", 0666);
    chmod(".", 0555);
    wiring.run_as_nobody = true;
    wiring.stdin_fd = open("cards.vcf", O_RDONLY | O_CLOEXEC);
    args.back() = "-";
  }
  if (scenario.command == Command::ExportToFile) {
    WriteFileBytes("out.vcf", kEarlierExport);
    args = {"peoplex-convert", "export", "--from", "peoplex.dat", "--out", "out.vcf"};
  }
  const ChildRun run = RunMainInChild(args, fault, wiring);
  if (wiring.stdin_fd >= 0) close(wiring.stdin_fd);
  Outcome outcome;
  outcome.exit_status = run.exit_status;
  outcome.calls = run.calls_made;
  chmod(".", 0700);
  outcome.out = ReadFileBytes(folder.Path() + ".out");
  outcome.err = ReadFileBytes(folder.Path() + ".err");
  unlink((folder.Path() + ".out").c_str());
  unlink((folder.Path() + ".err").c_str());
  outcome.data_file = ReadFileBytes("peoplex.dat");
  if (scenario.command == Command::ExportToFile) outcome.output = ReadFileBytes("out.vcf");
  outcome.entries = FolderEntries(".");
  return outcome;
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Counts newlines, so a message without its final newline gives 0 and fails the check for exactly
// one line.
int LineCount(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

struct Injection {
  int error_number;
  FaultMode mode;
};

TEST(ConvertFault, EveryFailedCallLeavesTheOldFileOrTheNewAndSaysWhich) {
  const Scenario scenarios[] = {
      {"import, rename path", Command::ImportRenamed},
      {"import from standard input, in place", Command::ImportInPlaceFromStandardInput},
      {"export to a file", Command::ExportToFile},
  };
  // Each entry is tried at every call position: a clean run of 20 calls would lead to 160 runs. A
  // short count carries no errno, hence the 0.
  const Injection injections[] = {
      {EIO, FaultMode::Once},          {EIO, FaultMode::FromThenOn}, {ENOSPC, FaultMode::FromThenOn},
      {EDQUOT, FaultMode::Once},       {EINTR, FaultMode::Once},     {EINTR, FaultMode::FromThenOn},
      {EACCES, FaultMode::FromThenOn}, {0, FaultMode::ShortCount},
  };
  int runs = 0;
  for (const Scenario& scenario : scenarios) {
    if (scenario.command == Command::ImportInPlaceFromStandardInput && geteuid() != 0) {
      std::printf("%s: skipped, needs root to run as a user the folder refuses\n", scenario.name);
      continue;
    }
    const Outcome clean = RunConverter(scenario, {});
    ASSERT_EQ(clean.exit_status, 0) << scenario.name << ": " << clean.err;
    ASSERT_GT(clean.calls, 0) << scenario.name;
    std::printf("%s: %d system calls\n", scenario.name, clean.calls);
    const std::string old_data = OldDataFile();
    const std::string old_output = kEarlierExport;
    if (scenario.command != Command::ExportToFile) {
      // If the import changed nothing, old and new would be the same bytes and the later checks
      // would prove little. An export is left out because it only reads the data file.
      ASSERT_NE(clean.data_file, old_data);
    }
    for (int n = 1; n <= clean.calls; ++n) {
      for (const Injection& injection : injections) {
        const Outcome run = RunConverter(scenario, {n, injection.error_number, injection.mode});
        ++runs;
        const std::string where = std::string(scenario.name) + ", call " + std::to_string(n) + " of " +
                                  std::to_string(clean.calls) + ", errno " +
                                  std::to_string(injection.error_number) + ", mode " +
                                  std::to_string(static_cast<int>(injection.mode));
        // An assertion rather than an expectation: a hung run costs the full ten-second wait, and
        // going on could repeat that for every remaining injection.
        ASSERT_NE(run.exit_status, -1) << where << ": crashed or hung";
        EXPECT_TRUE(run.exit_status == 0 || run.exit_status == 1 || run.exit_status == 3) << where;
        EXPECT_EQ(run.entries, clean.entries) << where << ": a temporary file is left";
        // A fault may be overcome, for instance by a retry, but success must then match the clean
        // run in files and printed text alike.
        if (run.exit_status == 0) {
          EXPECT_EQ(run.err, "") << where;
          EXPECT_EQ(run.data_file, clean.data_file) << where;
          EXPECT_EQ(run.output, clean.output) << where;
          EXPECT_EQ(run.out, clean.out) << where;
          continue;
        }
        EXPECT_EQ(LineCount(run.err), 1) << where << ": " << run.err;
        EXPECT_EQ(run.err.rfind("peoplex-convert: ", 0), 0u) << where << ": " << run.err;
        // These phrases promise that nothing changed, so the files must bear the message out.
        if (Contains(run.err, "it is as it was") || Contains(run.err, "nothing was")) {
          EXPECT_EQ(run.data_file, old_data) << where << ": " << run.err;
          if (scenario.command == Command::ExportToFile) {
            EXPECT_EQ(run.output, old_output) << where;
          }
        }
        const bool data_whole = run.data_file == old_data || run.data_file == clean.data_file;
        // A torn data file is accepted only when the message admits it. The output of an export,
        // checked next, has no such exception.
        EXPECT_TRUE(data_whole || Contains(run.err, "may hold only part of the contacts"))
            << where << ": the data file is torn and the message hides it: " << run.err;
        if (scenario.command == Command::ExportToFile) {
          EXPECT_TRUE(run.output == old_output || run.output == clean.output)
              << where << ": the output is torn";
        }
      }
    }
  }
  std::printf("%d runs with an injected failure\n", runs);
}

// A sync of a data file with a folder of one card after a first sync, run with the fault set.
ChildRun RunSync(const InjectedFault& fault) {
  ScratchFolder folder;
  WriteFileBytes("peoplex.dat", DataFileOf({{"Kos Bor", "Celje", "Trg 1", ""}}));
  mkdir("cards", 0700);
  WriteFileBytes("cards/novak.vcf",
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:novak\r\nN:Novak;Ana;;;\r\nTEL:01 234\r\nEND:VCARD\r\n");
  const std::vector<std::string> args = {"peoplex-convert", "sync", "--from", "peoplex.dat", "cards"};
  RunMainInChild(args, {}, {});
  return RunMainInChild(args, fault, {});
}

TEST(ConvertFault, TheSyncsLockFolderNamesAndReadsPassTheGate) {
  const ChildRun clean = RunSync({});
  ASSERT_EQ(clean.exit_status, 0);
  auto first = [&](SystemCall kind) {
    const auto found = std::find(clean.calls.begin(), clean.calls.end(), kind);
    return found == clean.calls.end() ? 0 : static_cast<int>(found - clean.calls.begin()) + 1;
  };
  // The vCard folder's name made absolute, the data folder's lock, and the reads of the data file,
  // the state and the card.
  ASSERT_GT(first(SystemCall::RealPath), 0);
  ASSERT_GT(first(SystemCall::FolderLock), 0);
  EXPECT_GE(std::count(clean.calls.begin(), clean.calls.end(), SystemCall::Read), 3);
  EXPECT_EQ(RunSync({first(SystemCall::RealPath), EIO, FaultMode::Once}).exit_status, 5);
  EXPECT_EQ(RunSync({first(SystemCall::FolderLock), EWOULDBLOCK, FaultMode::Once}).exit_status, 1);
  // Every read failing from the first on: the data file, the state or a card cannot be read.
  EXPECT_NE(RunSync({first(SystemCall::Read), EIO, FaultMode::FromThenOn}).exit_status, 0);
}

// A sync with work on both sides after a first sync: Peoplex changed a number and added a
// contact, the phone changed a city, deleted a card and added one. What it leaves: the data file,
// the state, the cards (without REV, which holds the time) and the names in both folders.
struct SyncResult {
  std::string data_file;
  std::string state;
  std::vector<std::string> entries;
  std::vector<std::string> cards;
  bool operator==(const SyncResult&) const = default;
};

void PrintTo(const SyncResult& result, std::ostream* out) {
  for (const TestContact& contact : DecodeDataFile(result.data_file))
    *out << "\n  contact " << contact.name << "|" << contact.city << "|" << contact.address << "|"
         << contact.tel;
  *out << "\n  state " << result.state;
  for (const std::string& entry : result.entries) *out << "\n  file " << entry;
  for (const std::string& card : result.cards) *out << "\n  card " << card;
}

std::string Card(const std::string& uid, const std::string& name, const std::string& city) {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nN:" + name + ";;;;\r\nADR:;;;" + city +
         ";;;\r\nEMAIL:x@example.org\r\nEND:VCARD\r\n";
}

std::string WithoutRevision(const std::string& card) {
  const size_t at = card.find("REV:");
  return at == std::string::npos ? card : card.substr(0, at) + card.substr(card.find('\n', at) + 1);
}

const std::vector<std::string> kSyncArgs = {"peoplex-convert", "sync", "--from", "peoplex.dat", "cards"};

// In the current folder.
void PrepareSyncWork() {
  mkdir("cards", 0700);
  WriteFileBytes("peoplex.dat",
                 DataFileOf({{"Kos Bor", "Celje", "Trg 1", "03 1"}, {"Zupan Eva", "", "", "04 2"}}));
  WriteFileBytes("cards/a.vcf", Card("a", "Novak Ana", "Kranj"));
  WriteFileBytes("cards/b.vcf", Card("b", "Horvat Ivo", "Ptuj"));
  RunMainInChild(kSyncArgs, {}, {});
  WriteFileBytes("peoplex.dat", DataFileOf({{"Kos Bor", "Celje", "Trg 1", "03 9"},
                                            {"Zupan Eva", "", "", "04 2"},
                                            {"Lah Mia", "Bled", "", ""},
                                            {"Novak Ana", "Kranj", "", ""}}));
  WriteFileBytes("cards/a.vcf", Card("a", "Novak Ana", "Kamnik"));
  unlink("cards/b.vcf");
  WriteFileBytes("cards/c.vcf", Card("c", "Bizjak Tia", "Koper"));
}

SyncResult SyncUnderFault(const InjectedFault& fault, int& status, int* calls = nullptr) {
  ScratchFolder folder;
  PrepareSyncWork();
  const std::vector<std::string>& args = kSyncArgs;
  const ChildRun run = RunMainInChild(args, fault, {});
  status = run.exit_status;
  if (calls != nullptr) *calls = run.calls_made;
  RunMainInChild(args, {}, {});
  // The state names the folder by its full path, which is another for each scratch folder.
  std::string state = ReadFileBytes(".peoplex.sync");
  for (size_t at = state.find(folder.Path()); at != std::string::npos; at = state.find(folder.Path()))
    state.replace(at, folder.Path().size(), "SCRATCH");
  SyncResult result{ReadFileBytes("peoplex.dat"), state, FolderEntries("."), {}};
  for (const std::string& name : FolderEntries("cards")) {
    result.entries.push_back("cards/" + name);
    result.cards.push_back(WithoutRevision(ReadFileBytes("cards/" + name)));
  }
  return result;
}

TEST(ConvertFault, EveryFailedCallOfASyncEndsInTheCleanResultOrSaysSoAndTheNextSyncMendsIt) {
  int clean_status = -1;
  int calls = 0;
  const SyncResult clean = SyncUnderFault({}, clean_status, &calls);
  ASSERT_EQ(clean_status, 0);
  ASSERT_GT(calls, 0);
  std::printf("a sync of %d system calls\n", calls);
  const Injection injections[] = {{EIO, FaultMode::Once},
                                  {EIO, FaultMode::FromThenOn},
                                  {ENOSPC, FaultMode::FromThenOn},
                                  {EINTR, FaultMode::FromThenOn},
                                  {0, FaultMode::ShortCount}};
  int status_0_elsewhere = 0;
  for (int n = 1; n <= calls; ++n) {
    for (const Injection& injection : injections) {
      int status = -1;
      const SyncResult result = SyncUnderFault({n, injection.error_number, injection.mode}, status);
      const std::string where = "call " + std::to_string(n) + ", errno " +
                                std::to_string(injection.error_number) + ", mode " +
                                std::to_string(static_cast<int>(injection.mode));
      ASSERT_NE(status, -1) << where << ": crashed or hung";
      EXPECT_EQ(result, clean) << where << ", status " << status;
      if (status == 0 && !(result == clean)) ++status_0_elsewhere;
    }
  }
  EXPECT_EQ(status_0_elsewhere, 0);
}

TEST(ConvertFault, ASyncWhoseStateCannotBeWrittenWritesNothing) {
  int first_temporary_file = 0;
  {
    ScratchFolder folder;
    PrepareSyncWork();
    const ChildRun counted = RunMainInChild(kSyncArgs, {}, {});
    const auto found = std::find(counted.calls.begin(), counted.calls.end(), SystemCall::MakeTemp);
    ASSERT_NE(found, counted.calls.end());
    first_temporary_file = static_cast<int>(found - counted.calls.begin()) + 1;
  }
  ScratchFolder folder;
  PrepareSyncWork();
  const std::string data_file = ReadFileBytes("peoplex.dat");
  std::vector<std::string> cards;
  for (const std::string& name : FolderEntries("cards")) cards.push_back(ReadFileBytes("cards/" + name));
  xtest::ProcessLaunch wiring;
  wiring.err_path = folder.Path() + ".err";
  // The data folder takes no new file from the first on.
  const ChildRun run =
      RunMainInChild(kSyncArgs, {first_temporary_file, EACCES, FaultMode::FromThenOn}, wiring);
  const std::string err = ReadFileBytes(wiring.err_path);
  unlink(wiring.err_path.c_str());
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(err.find(".peoplex.sync: Permission denied; nothing was written"), std::string::npos) << err;
  EXPECT_EQ(ReadFileBytes("peoplex.dat"), data_file);
  std::vector<std::string> cards_after;
  for (const std::string& name : FolderEntries("cards"))
    cards_after.push_back(ReadFileBytes("cards/" + name));
  EXPECT_EQ(cards_after, cards);
}

}  // namespace

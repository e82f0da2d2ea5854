// Every system call of a whole session (load, add, delete, quit) made to fail in turn, with each
// errno a full or failing disk gives, once and from then on, and as a short count. The program
// runs in a forked child of this test, headless, over the real file system; afterwards the data
// file holds the old directory or the new one, the report matches the exit status, a failed save
// said so on standard error, and nothing crashed or hung.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "platform/display/active_backend.h"
#include "platform/display/headless_backend.h"
#include "platform/files/system_calls.h"
#include "platform/input/signals.h"
#include "platform/program/program.h"
#include "shared_constants.h"
#include "tests/support/background_process.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/sample_session.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

const TestContact kCvet = {"Kos Cvetka", "Celje", "Ulica 3", "03 456 789"};
// Adds Bor, deletes Ana (a save), prints all (Enter passes the not-ready screen, or only redraws the
// print menu), quits (a second save, of the same bytes).
const std::string kSession = kAddBor + "5Novak Ana\r5y71\r39y";
const std::string kOriginal = DataFileOf({kAna, kCvet});
constexpr int kBreakExitStatus = 255;
constexpr size_t kRecordBytes = 104;

enum class SavePath { Rename, InPlace };

struct Session {
  int exit_status = -1;  // -1: killed by a signal or hung
  bool hung = false;
  std::string out;
  std::string err;
  std::string data_file;
  std::string printer;
  int calls = 0;
  std::vector<SystemCall> kinds;
  std::vector<std::string> leftovers;
};

int CountFd = -1;

void ReportCalls() {
  const int calls = SystemCallsMade();
  if (write(CountFd, &calls, sizeof calls) < 0) return;
  for (int i = 1; i <= calls && i <= kMaxLoggedCalls; ++i) {
    const SystemCall kind = LoggedCall(i);
    if (write(CountFd, &kind, sizeof kind) < 0) return;
  }
}

// Runs the whole program in a forked child with the fault set, in a fresh folder.
Session RunSession(const InjectedFault& fault, SavePath path) {
  ScratchFolder folder;
  for (const char* name : kRunTimeFileNames)
    fs::copy_file(fs::path(PEOPLEX_DIST_DIR) / name, fs::path(folder.Path()) / name);
  WriteFileBytes("peoplex.dat", kOriginal);
  WriteFileBytes("keys", kSession);
  WriteFileBytes("printer.txt", "");
  if (path == SavePath::InPlace) {
    chmod("peoplex.dat", 0666);
    chmod("printer.txt", 0666);
    chmod(".", 0555);
  }
  int counts[2];
  if (pipe(counts) != 0) return {};
  xtest::ProcessLaunch wiring;
  wiring.stdin_fd = open("keys", O_RDONLY | O_CLOEXEC);
  wiring.out_path = folder.Path() + ".out";
  wiring.err_path = folder.Path() + ".err";
  wiring.run_as_nobody = path == SavePath::InPlace;
  xtest::BackgroundProcess child;
  const bool started = child.StartBody(
      [&] {
        close(counts[0]);
        CountFd = counts[1];
        setenv("PEOPLEX_LPT1", (folder.Path() + "/printer.txt").c_str(), 1);
        unsetenv("PEOPLEX_TRACE");
        InstallSignalHandlers();
        SetDisplayBackend(HeadlessBackend());
        RunAtHalt(ReportCalls);
        InjectFault(fault);
        RunProgram();
      },
      wiring);
  close(wiring.stdin_fd);
  close(counts[1]);
  Session session;
  if (!started) ADD_FAILURE() << child.Failure();
  if (const std::optional<int> status = child.WaitForExit(10000)) {
    session.exit_status = *status;
  } else {
    child.Kill();
    session.hung = true;
  }
  if (read(counts[0], &session.calls, sizeof session.calls) == sizeof session.calls) {
    SystemCall kind;
    for (int i = 0;
         i < session.calls && i < kMaxLoggedCalls && read(counts[0], &kind, sizeof kind) == sizeof kind; ++i)
      session.kinds.push_back(kind);
  }
  close(counts[0]);
  chmod(".", 0700);
  session.out = ReadFileBytes(folder.Path() + ".out");
  session.err = ReadFileBytes(folder.Path() + ".err");
  fs::remove(folder.Path() + ".out");
  fs::remove(folder.Path() + ".err");
  session.data_file = ReadFileBytes("peoplex.dat");
  session.printer = ReadFileBytes("printer.txt");
  for (const std::string& name : FolderEntries(".")) {
    if (name[0] == '.') session.leftovers.push_back(name);
  }
  return session;
}

bool MovesBytes(SystemCall kind) {
  return kind == SystemCall::Read || kind == SystemCall::Write || kind == SystemCall::DeviceWrite;
}

void CheckEveryCallFailing(SavePath path) {
  const Session clean = RunSession({}, path);
  ASSERT_EQ(clean.exit_status, 0) << clean.out << clean.err;
  ASSERT_GT(clean.calls, 0);
  const std::string saved = clean.data_file;
  ASSERT_NE(saved, kOriginal);
  ASSERT_EQ(DecodeDataFile(saved).size(), 2u);

  struct Failure {
    int error_number;
    FaultMode mode;
  };
  std::vector<Failure> failures;
  for (const int error_number : {ENOSPC, EDQUOT, EIO, EFBIG, EACCES, EINTR}) {
    failures.push_back({error_number, FaultMode::Once});
    failures.push_back({error_number, FaultMode::FromThenOn});
  }
  int injected = 0;
  for (int nth = 1; nth <= clean.calls; ++nth) {
    const SystemCall kind = clean.kinds[static_cast<size_t>(nth - 1)];
    std::vector<Failure> here = failures;
    if (MovesBytes(kind)) here.push_back({0, FaultMode::ShortCount});
    for (const Failure& failure : here) {
      const std::string what =
          "call " + std::to_string(nth) + " (" + SystemCallName(kind) + ") " +
          (failure.mode == FaultMode::ShortCount ? "short" : std::strerror(failure.error_number)) +
          (failure.mode == FaultMode::FromThenOn ? ", from then on" : ", once");
      SCOPED_TRACE(what);
      const Session run = RunSession({nth, failure.error_number, failure.mode}, path);
      ++injected;
      ASSERT_FALSE(run.hung);
      ASSERT_NE(run.exit_status, -1) << "crashed";
      // In place, a rewrite that failed once it began may leave neither, but never a file that
      // passes for a directory: it is no whole number of records, and standard error said so.
      const bool torn_and_told = path == SavePath::InPlace && run.data_file.size() % kRecordBytes != 0 &&
                                 run.err.find("may hold only part of the contacts") != std::string::npos;
      EXPECT_TRUE(run.data_file == kOriginal || run.data_file == saved || torn_and_told)
          << run.data_file.size() << " bytes";
      EXPECT_EQ(run.leftovers, std::vector<std::string>{});
      if (run.exit_status == 0) {
        EXPECT_EQ(run.out, "Peoplex v2.0 - goodbye !\r\n");
        EXPECT_EQ(run.data_file, saved) << "a normal end must mean a saved table";
      } else if (run.out.starts_with("Graphics initialization error !!!")) {
        // The driver or a font could not be read: the start failed before the data file was opened.
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.data_file, kOriginal);
        EXPECT_NE(run.err.find("peoplex: cannot start graphics: "), std::string::npos) << run.err;
      } else if (kind == SystemCall::InputWait || kind == SystemCall::InputRead) {
        // Standard input that cannot be waited for or read has ended: Ctrl-Break, as at its end.
        EXPECT_EQ(run.exit_status, kBreakExitStatus);
        EXPECT_EQ(run.out, "");
      } else {
        const int reported = ReportedRuntimeErrorCode(run.out);
        ASSERT_NE(reported, -1) << run.exit_status << " " << run.out << run.err;
        EXPECT_EQ(reported, run.exit_status);
      }
      // A save that began (it makes its temporary file first) and did not leave the new directory
      // behind is never silent.
      const bool save_began =
          std::find(run.kinds.begin(), run.kinds.end(), SystemCall::MakeTemp) != run.kinds.end();
      if (save_began && run.data_file != saved) {
        EXPECT_NE(run.err.find("peoplex.dat not saved: "), std::string::npos) << run.err;
      }
    }
  }
  testing::Test::RecordProperty("injections", injected);
  std::string kinds;
  for (const SystemCall kind : clean.kinds) kinds += std::string(" ") + SystemCallName(kind);
  const std::set<SystemCall> distinct(clean.kinds.begin(), clean.kinds.end());
  std::printf("%d system calls of %zu distinct kinds in the session (%s), %d injected failures\n",
              clean.calls, distinct.size(), kinds.c_str(), injected);
}

// The old file's close after the rename fails: the new file is in place and nothing was lost, so
// the session goes on as if it had not, and its printout still goes out.
TEST(FaultInjection, AFailedCloseOfTheReplacedFileIsNoFailure) {
  const Session clean = RunSession({}, SavePath::Rename);
  ASSERT_EQ(clean.exit_status, 0) << clean.out << clean.err;
  const auto rename = std::find(clean.kinds.begin(), clean.kinds.end(), SystemCall::Rename);
  const auto close = std::find(rename, clean.kinds.end(), SystemCall::Close);
  ASSERT_NE(close, clean.kinds.end());
  const int nth = static_cast<int>(close - clean.kinds.begin()) + 1;
  for (const int error_number : {EIO, ENOSPC, EDQUOT}) {
    SCOPED_TRACE(std::strerror(error_number));
    const Session run = RunSession({nth, error_number, FaultMode::Once}, SavePath::Rename);
    EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
    EXPECT_EQ(run.data_file, clean.data_file);
    EXPECT_EQ(run.printer, clean.printer);
    EXPECT_EQ(run.err, "");
  }
}

// A power cut right after a rename keeps the new contents only if they were flushed before it, and
// the rename itself only once the folder is flushed after it: in every save of a session, a flush
// comes between the new file's last write and the rename, and another one after the rename.
TEST(FaultInjection, EverySaveFlushesTheNewFileBeforeTheRenameAndTheFolderAfter) {
  const Session clean = RunSession({}, SavePath::Rename);
  ASSERT_EQ(clean.exit_status, 0) << clean.out << clean.err;
  const std::vector<SystemCall>& kinds = clean.kinds;
  int renames = 0;
  for (size_t at = 0; at < kinds.size(); ++at) {
    if (kinds[at] != SystemCall::Rename) continue;
    ++renames;
    const auto before = std::make_reverse_iterator(kinds.begin() + static_cast<long>(at));
    const auto last_write = std::find(before, kinds.rend(), SystemCall::Write);
    ASSERT_NE(last_write, kinds.rend()) << "a rename with nothing written before it";
    EXPECT_NE(std::find(before, last_write, SystemCall::Sync), last_write)
        << "rename " << renames << " without a flush of the new file after its last write";
    const auto after = kinds.begin() + static_cast<long>(at) + 1;
    const auto next_write = std::find(after, kinds.end(), SystemCall::Write);
    EXPECT_NE(std::find(after, next_write, SystemCall::Sync), next_write)
        << "rename " << renames << " without a flush of the folder after it";
  }
  EXPECT_GT(renames, 0);
}

// The calls each save path, the lock, the leftover sweep and the printer make: every one of them
// must pass the gate, or the table above never reaches it.
TEST(FaultInjection, TheGateSeesEveryCallOfTheSavePathTheLockAndThePrinter) {
  using enum SystemCall;
  const std::set<SystemCall> common = {Open,      Stat,      Read,         Close,      LinkStat,
                                       Access,    Lock,      SetFlags,     ListFolder, DeviceWrite,
                                       InputWait, InputRead, DeviceControl};
  struct Case {
    SavePath path;
    std::set<SystemCall> own;
  };
  const Case cases[] = {{SavePath::Rename, {MakeTemp, Write, Chmod, Sync, Rename}},
                        {SavePath::InPlace, {MakeTemp, Allocate, Seek, Write, Truncate, Sync}}};
  for (const Case& c : cases) {
    if (c.path == SavePath::InPlace && geteuid() != 0) continue;
    const Session clean = RunSession({}, c.path);
    ASSERT_EQ(clean.exit_status, 0) << clean.out << clean.err;
    const std::set<SystemCall> seen(clean.kinds.begin(), clean.kinds.end());
    std::set<SystemCall> wanted = common;
    wanted.insert(c.own.begin(), c.own.end());
    for (const SystemCall kind : wanted) EXPECT_TRUE(seen.contains(kind)) << SystemCallName(kind);
  }
}

TEST(FaultInjection, EveryCallOfASessionFailingLeavesTheOldFileOrTheNew) {
  CheckEveryCallFailing(SavePath::Rename);
}

TEST(FaultInjection, EveryCallOfAnInPlaceSessionFailingLeavesTheOldFileOrTheNew) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the session as a user the folder refuses";
  CheckEveryCallFailing(SavePath::InPlace);
}

}  // namespace

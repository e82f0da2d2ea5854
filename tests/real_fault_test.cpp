// Real faults, without any injection: file-size limits, a small file system filling up, a folder
// that takes no new file, a printer that is always full, both printer and save failing, and a
// data file made read-only. Runs the built program headless; each case says what the data file
// holds afterwards, what standard error names and how the program ends.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/sample_session.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

int ReportedCode(const RunResult& run) { return ReportedRuntimeErrorCode(run.out); }

// A save that does not fit: the old file stays whole, standard error says why, and the checked
// close reports the code the program ends with.
void ExpectKeptAndReported(const RunResult& run, const std::string& old_file, const char* cause) {
  EXPECT_EQ(run.data_file, old_file);
  EXPECT_NE(
      run.err.find(std::string("peoplex: peoplex.dat not saved: ") + cause + "; the previous file is kept\n"),
      std::string::npos)
      << run.err;
  EXPECT_NE(run.exit_status, 0);
  EXPECT_EQ(ReportedCode(run), run.exit_status) << run.out;
  for (const std::string& name : FolderEntries(run.folder)) EXPECT_NE(name[0], '.') << "leftover " << name;
}

TEST(RealFault, FileSizeLimitsOnTheRenamePath) {
  const std::string old_file = ManyRecords(299);
  const long new_size = 300 * 104;
  for (const long limit : {0L, 104L, new_size - 104, new_size - 1, new_size}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    RunOptions options;
    options.data_file = old_file;
    options.keys = kAddBor + "9y";
    options.file_size_limit_bytes = limit;
    const RunResult run = RunPeoplex(options);
    if (limit >= new_size) {
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_EQ(run.data_file.size(), static_cast<size_t>(new_size));
      EXPECT_EQ(run.err, "");
    } else {
      ExpectKeptAndReported(run, old_file, "File too large");
    }
  }
}

// The folder takes no new file but the file may be written: the save rewrites it in place, and
// under a size limit it fails before changing a byte.
TEST(RealFault, AFolderThatTakesNoNewFileRewritesInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the program as a user the folder refuses";
  const std::string old_file = ManyRecords(299);
  const long new_size = 300 * 104;
  for (const long limit : {-1L, 0L, new_size - 1, new_size}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    RunOptions options;
    options.data_file = old_file;
    options.keys = kAddBor + "9y";
    options.run_as_nobody = true;
    if (limit >= 0) options.file_size_limit_bytes = limit;
    options.prepare = [](const std::string& folder) { chmod((folder + "/peoplex.dat").c_str(), 0666); };
    const RunResult run = RunPeoplex(options);
    if (limit < 0 || limit >= new_size) {
      EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
      EXPECT_EQ(run.data_file.size(), static_cast<size_t>(new_size));
      EXPECT_EQ(DecodeDataFile(run.data_file).size(), 300u);
    } else {
      ExpectKeptAndReported(run, old_file, "File too large");
    }
  }
}

// A small file system of its own, filled to several levels before the program saves.
TEST(RealFault, ASmallFileSystemFillingUp) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root; this case is left out";
  ScratchFolder mount_point;
  if (mount("peoplex-test", mount_point.Path().c_str(), "tmpfs", 0, "size=128k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << "); this case is left out";
  }
  const std::string old_file = ManyRecords(200);
  const std::string new_file_cut = ManyRecords(201);
  int kept = 0;
  int saved = 0;
  for (int fill_kb = 40; fill_kb <= 120; fill_kb += 8) {
    SCOPED_TRACE("filled with " + std::to_string(fill_kb) + " KiB");
    const std::string data_path = mount_point.Path() + "/peoplex.dat";
    fs::remove(data_path);
    WriteFileBytes(data_path, old_file);
    fs::remove(mount_point.Path() + "/filler");
    // On a full file system the filler is cut short, which is what it is for.
    WriteFileBytes(mount_point.Path() + "/filler", std::string(static_cast<size_t>(fill_kb) * 1024, 'f'));
    RunOptions options;
    options.keys = kAddBor + "9y";
    options.prepare = [&data_path](const std::string& folder) {
      ASSERT_EQ(symlink(data_path.c_str(), (folder + "/peoplex.dat").c_str()), 0);
    };
    const RunResult run = RunPeoplex(options);
    if (run.exit_status == 0) {
      ++saved;
      EXPECT_EQ(DecodeDataFile(run.data_file).size(), 201u);
    } else {
      ++kept;
      ExpectKeptAndReported(run, old_file, "No space left on device");
    }
    for (const auto& entry : fs::directory_iterator(mount_point.Path()))
      EXPECT_NE(entry.path().filename().string()[0], '.') << "leftover " << entry.path();
  }
  umount(mount_point.Path().c_str());
  EXPECT_GT(kept, 0);
  EXPECT_GT(saved, 0);
}

// A printer that is always full: the readiness test fails, the not-ready screen shows, and the
// session still ends normally with everything saved.
TEST(RealFault, APrinterThatIsAlwaysFull) {
  RunOptions options;
  options.data_file = Record(kAna);
  options.printer_path = "/dev/full";
  options.keys = kAddBor + "71\r39y";
  const RunResult run = RunPeoplex(options);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(CountTextLines(run.trace, "Printer is not ready !!!"), 1);
  EXPECT_EQ(DecodeDataFile(run.data_file), (std::vector<TestContact>{kAna, kBor}));
}

// The printer and the save hit the same size limit: the printout's checked stop reports the
// printer's code, and the rescue save that also fails says so on standard error.
TEST(RealFault, ACheckedStopWhoseRescueSaveFailsSaysSo) {
  const std::string old_file = ManyRecords(20);
  RunOptions options;
  options.data_file = old_file;
  options.keys = kAddBor + "71";
  options.file_size_limit_bytes = 1000;
  const RunResult run = RunPeoplex(options);
  EXPECT_EQ(ReportedCode(run), run.exit_status);
  EXPECT_NE(run.exit_status, 0);
  EXPECT_EQ(run.printer.size(), 1000u);
  ExpectKeptAndReported(run, old_file, "File too large");
}

TEST(RealFault, ADataFileThatGrantsWritingToNobodyIsNotOpenedEvenByRoot) {
  const std::string old_file = Record(kAna);
  RunOptions options;
  options.data_file = old_file;
  options.keys = "\r";
  options.prepare = [](const std::string& folder) { chmod((folder + "/peoplex.dat").c_str(), 0444); };
  const RunResult run = RunPeoplex(options);
  EXPECT_EQ(run.exit_status, 5);
  EXPECT_EQ(CountTextLines(run.trace, "File 'peoplex.dat' cannot be opened !"), 1);
  EXPECT_EQ(run.data_file, old_file);
}

// A save after a deletion that fails leaves its code pending: the next readiness test of a
// printout takes it (the not-ready screen once, nothing printed, although the printer is fine), the
// checked name prompt of a printout stops the program with it, and otherwise the checked close at
// the end reports it.
TEST(RealFault, AFailedSaveAfterADeletionStaysPendingUntilSomethingTakesIt) {
  const std::string old_file = DataFileOf({kAna, kBor}) + ManyRecords(1);
  struct Case {
    const char* what;
    std::string after_deletion;
    int not_ready_screens;
  };
  const Case cases[] = {
      {"quit next", "9y", 0},
      {"print all next", "71\r39y", 1},
      {"print one person next", "72Zupan Bor\r", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunOptions options;
    options.data_file = old_file;
    options.keys = "5Novak Ana\r5y" + c.after_deletion;
    options.file_size_limit_bytes = 200;
    const RunResult run = RunPeoplex(options);
    EXPECT_EQ(CountTextLines(run.trace, "Printer is not ready !!!"), c.not_ready_screens);
    EXPECT_EQ(run.printer, "");
    ExpectKeptAndReported(run, old_file, "File too large");
  }
}

}  // namespace

// The program started with some of its standard descriptors closed. None of its own files may take
// their place: the signal pipe as standard input made it wait for ever on itself, and a start
// failure's line on a closed standard error went into the printer file.
TEST(RealFault, ClosedStandardDescriptorsAreNeverTheProgramsOwnFiles) {
  const std::string scripts = MakeScratchFolder("closed-descriptors");
  ASSERT_FALSE(scripts.empty());
  struct Case {
    const char* closed;  // in the shell's words
    std::vector<std::string> missing_files;
    std::string keys;
    int exit_status;
    std::string data_file;
  };
  const std::string old_file = Record(kAna);
  const std::string saved = Record(kAna) + Record(kBor);
  const Case cases[] = {
      // A standard input that is closed is at its end at once: Ctrl-Break at the main menu.
      {"0<&-", {}, "", 255, old_file},
      {"0<&- 1>&- 2>&-", {"LITT.CHR"}, "", 255, old_file},
      {"1>&- 2>&-", {"LITT.CHR"}, kAddBor + "9y", 0, saved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.closed);
    const std::string script = scripts + "/peoplex-" + std::to_string(&c - cases);
    const std::string text =
        std::string("#!/bin/sh\nexec ") + c.closed + " " + PEOPLEX_DIST_DIR + "/peoplex\n";
    WriteFileBytes(script, text);
    chmod(script.c_str(), 0755);
    RunOptions options;
    options.program_path = script;
    options.data_file = old_file;
    options.missing_files = c.missing_files;
    options.keys = c.keys;
    options.timeout_s = 10;
    const RunResult run = RunPeoplex(options);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_status, c.exit_status) << run.out << run.err;
    EXPECT_EQ(run.data_file, c.data_file);
    EXPECT_EQ(run.printer, "") << "the printer got what was not meant for it";
  }
  fs::remove_all(scripts);
}

// Standard error closed at start is held on the null device for the whole run, so that no file
// the program opens later (its data file's temporary, the signal pipe, the printer) takes its
// place and its messages.
TEST(RealFault, AClosedStandardErrorIsHeldOnTheNullDevice) {
  const std::string scripts = MakeScratchFolder("closed-error");
  ASSERT_FALSE(scripts.empty());
  for (const char* closed : {"2>&-", "1>&- 2>&-"}) {
    SCOPED_TRACE(closed);
    const std::string script = scripts + "/peoplex";
    WriteFileBytes(script, std::string("#!/bin/sh\nexec ") + closed + " " + PEOPLEX_DIST_DIR + "/peoplex\n");
    chmod(script.c_str(), 0755);
    std::vector<std::string> held;
    RunOptions options;
    options.program_path = script;
    options.data_file = Record(kAna);
    options.keys = kAddBor;
    options.timeout_s = 10;
    options.signal = SignalWhen{"9.....Quit", 2, SIGTERM, [&held](pid_t pid) {
                                  for (int fd = 1; fd <= 2; ++fd) {
                                    const std::string link =
                                        "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
                                    held.push_back(fs::read_symlink(link).string());
                                  }
                                }};
    const RunResult run = RunPeoplex(options);
    EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[1], "/dev/null");
    if (std::string(closed).find("1>&-") != std::string::npos) {
      EXPECT_EQ(held[0], "/dev/null");
    }
    EXPECT_EQ(run.data_file, Record(kAna) + Record(kBor));
  }
  fs::remove_all(scripts);
}

// Too few descriptors, at every limit from where nothing can be opened to where all is well: a
// file that is there is never called missing, a failure says "Too many open files" with code 4,
// and a save that cannot make its new file ends with code 4, the old file kept.
TEST(RealFault, TooFewDescriptorsAreToldAsSuchNeverAsAMissingFile) {
  const std::string scripts = MakeScratchFolder("descriptor-limits");
  ASSERT_FALSE(scripts.empty());
  const std::string old_file = Record(kAna);
  bool driver_refused = false;
  bool save_refused = false;
  bool all_well = false;
  for (int limit = 4; limit <= 16 && !all_well; ++limit) {
    SCOPED_TRACE("ulimit -n " + std::to_string(limit));
    const std::string script = scripts + "/peoplex-" + std::to_string(limit);
    const std::string text =
        "#!/bin/sh\nulimit -n " + std::to_string(limit) + "\nexec " + PEOPLEX_DIST_DIR + "/peoplex\n";
    WriteFileBytes(script, text);
    chmod(script.c_str(), 0755);
    RunOptions options;
    options.program_path = script;
    options.data_file = old_file;
    options.keys = kAddBor + "9y";
    const RunResult run = RunPeoplex(options);
    // Too few for the system's loader to open the program's libraries: the program never ran.
    if (run.exit_status == 127 && run.err.find("error while loading shared libraries") != std::string::npos)
      continue;
    EXPECT_EQ(run.err.find("is missing"), std::string::npos) << run.err;
    if (run.exit_status == 0) {
      all_well = run.err.empty();
      EXPECT_EQ(run.data_file, Record(kAna) + Record(kBor));
      continue;
    }
    EXPECT_NE(run.err.find("Too many open files (code 4)"), std::string::npos) << run.err;
    EXPECT_EQ(run.data_file, old_file);
    if (run.exit_status == 1) {
      driver_refused = true;
      EXPECT_NE(run.err.find("cannot start graphics: the display driver"), std::string::npos) << run.err;
    } else {
      save_refused = true;
      EXPECT_EQ(run.exit_status, 4) << run.out << run.err;
      EXPECT_EQ(ReportedCode(run), 4) << run.out;
      EXPECT_NE(run.err.find("peoplex.dat not saved: Too many open files; the previous file is kept"),
                std::string::npos)
          << run.err;
    }
  }
  EXPECT_TRUE(driver_refused);
  EXPECT_TRUE(save_refused);
  EXPECT_TRUE(all_well);
  fs::remove_all(scripts);
}

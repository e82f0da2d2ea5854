// The data file peoplex.dat through the store: loading, the record layout, saving safely or in
// place, what opens and what is refused, and the codes every failure leaves pending.
#include "store/data_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/program/io_status.h"
#include "store/contact_table.h"
#include "tests/support/child_process.h"
#include "tests/support/contact_rows.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr uid_t kNobody = 65534;

std::string Fixture(const std::string& name) {
  return ReadFileBytes(std::string(PEOPLEX_TEST_DATA_DIR) + "/" + name);
}

std::vector<Row> NumberedRows(int count) {
  std::vector<Row> rows;
  for (int i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    rows.push_back("Person " + n + "|City " + n + "|Street " + n + "|" + n);
  }
  return rows;
}

std::string Code(const char* what, int code) { return std::string(what) + "=" + std::to_string(code); }

// Every test starts in an empty folder with the data file closed and no code pending.
class DataFile : public testing::Test {
 protected:
  void TearDown() override {
    CloseDataFile();
    ClearIoStatus();
    Count = 0;
  }
  // Opens peoplex.dat as it stands, saves one contact over it and returns what then stands there.
  static struct stat SaveOneContactAndLook() {
    OpenDataFile();
    FillTable(NumberedRows(1));
    SaveContacts();
    EXPECT_EQ(ProbeIo(), 0);
    struct stat info;
    stat(kDataFileName, &info);
    CloseDataFile();
    return info;
  }
  ScratchFolder folder_;
};

TEST_F(DataFile, LoadsRecordsLastFirstAndIgnoresWhatIsNotAWholeRecord) {
  struct Case {
    const char* fixture;  // nullptr: a file of 0 bytes
    std::vector<Row> table;
  };
  const Case cases[] = {
      {nullptr, {}},
      {"two_records_stale_tails.dat", {"B|Btown|2 B Road|222", "A|Aville|1 A Street|111"}},
      {"trailing_partial_record.dat", {"Solo|Tiny|3 Lone Lane|333"}},
      {"lengths_above_maximum.dat",
       {"ABCDEFGHIJKLMNOPQRSTUVWXYZab|abcdefghijklmnopqrstuv|AAAAAAAAAAAAAAAAABBBBBBBBBBBBBBBBBB|"
        "0123456789abcde"}},
  };
  for (const Case& c : cases) {
    const std::string what = c.fixture == nullptr ? "empty file" : c.fixture;
    WriteFileBytes(kDataFileName, c.fixture == nullptr ? "" : Fixture(c.fixture));
    OpenDataFile();
    ASSERT_EQ(ProbeIo(), 0) << what;
    const int32_t records = DataFileRecordCount();
    EXPECT_EQ(ProbeIo(), 0) << what;
    LoadContacts(records);
    EXPECT_EQ(TableRows(), c.table) << what;
    CloseDataFile();
    EXPECT_EQ(ProbeIo(), 0) << what;
  }
}

TEST_F(DataFile, SaveAfterATrailingPartialRecordWritesWholeRecordsOnly) {
  const std::string old_bytes = Fixture("trailing_partial_record.dat");
  WriteFileBytes(kDataFileName, old_bytes);
  OpenDataFile();
  LoadContacts(DataFileRecordCount());
  SaveContacts();
  EXPECT_EQ(ProbeIo(), 0);
  // The fixture's record has zeros behind its texts, as the save writes them.
  EXPECT_EQ(ReadFileBytes(kDataFileName), old_bytes.substr(0, 104));
}

TEST_F(DataFile, RecordLayoutWithZerosBehindTheTexts) {
  SetPosition(3, "Novak Ana Maria Kovac|Kranjska Gora|Main Street 1234|0038641555");
  SetPosition(3, "Novak Ana|Kranj|Main 1|555");
  uint8_t record[kRecordSizeBytes];
  EncodeRecord(ContactAt(ContactTable, 3), record);
  std::vector<uint8_t> expected(kRecordSizeBytes, 0);
  const auto put = [&expected](int offset, const std::string& text) {
    expected[offset] = static_cast<uint8_t>(text.size());
    std::copy(text.begin(), text.end(), expected.begin() + offset + 1);
  };
  put(0, "Novak Ana");
  put(29, "Kranj");
  put(52, "Main 1");
  put(88, "555");
  EXPECT_EQ(std::vector<uint8_t>(record, record + kRecordSizeBytes), expected);
}

TEST_F(DataFile, EverySaveWritesTheTableInOrderAndLoadsBackReversed) {
  for (const int count : {0, 1, 2, kMaxContacts}) {
    const std::vector<Row> rows = NumberedRows(count);
    FillTable(rows);
    SaveContacts();
    EXPECT_EQ(ProbeIo(), 0) << count;
    EXPECT_EQ(ReadFileBytes(kDataFileName).size(), static_cast<size_t>(kRecordSizeBytes * count)) << count;
    EXPECT_EQ(FileRows(), rows) << count;
    EXPECT_EQ(FolderEntries("."), std::vector<std::string>{kDataFileName}) << count;

    // The save leaves the new file open.
    CloseDataFile();
    EXPECT_EQ(ProbeIo(), 0) << count;
    OpenDataFile();
    LoadContacts(DataFileRecordCount());
    EXPECT_EQ(ProbeIo(), 0) << count;
    EXPECT_EQ(TableRows(), std::vector<Row>(rows.rbegin(), rows.rend())) << count;
    CloseDataFile();
  }
}

TEST_F(DataFile, MissingFileIsCreatedEmptyAndStaysEmpty) {
  EXPECT_FALSE(DataFileExists());
  OpenDataFile();
  EXPECT_EQ(ProbeIo(), 2);
  CreateDataFile();
  EXPECT_EQ(ProbeIo(), 0);
  LoadContacts(DataFileRecordCount());
  EXPECT_EQ(Count, 0);
  SaveContacts();
  CloseDataFile();
  EXPECT_EQ(ProbeIo(), 0);
  EXPECT_TRUE(DataFileExists());
  EXPECT_EQ(ReadFileBytes(kDataFileName).size(), 0u);
}

TEST_F(DataFile, WhatExistsAndWhatOpens) {
  struct Case {
    const char* what;
    std::function<void()> make;
    bool exists;
    int open_code;
  };
  const Case cases[] = {
      {"nothing", [] {}, false, 2},
      {"a regular file", [] { WriteFileBytes(kDataFileName, ""); }, true, 0},
      {"a folder", [] { mkdir(kDataFileName, 0755); }, true, 5},
      {"a pipe", [] { mkfifo(kDataFileName, 0644); }, true, 5},
      {"a dangling link", [] { EXPECT_EQ(symlink("gone.dat", kDataFileName), 0); }, true, 2},
      {"a link to a file",
       [] {
         WriteFileBytes("real.dat", "");
         EXPECT_EQ(symlink("real.dat", kDataFileName), 0);
       },
       true, 0},
  };
  for (const Case& c : cases) {
    ScratchFolder inner;
    c.make();
    EXPECT_EQ(DataFileExists(), c.exists) << c.what;
    OpenDataFile();
    EXPECT_EQ(ProbeIo(), c.open_code) << c.what;
    if (c.open_code == 0) CloseDataFile();
  }
}

TEST_F(DataFile, OperationsOnAClosedFileGive103) {
  EXPECT_EQ(DataFileRecordCount(), 0);
  EXPECT_EQ(ProbeIo(), 103);
  CloseDataFile();
  EXPECT_EQ(ProbeIo(), 103);
}

TEST_F(DataFile, LoadFailureIsACheckedStop) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    int32_t records;
    int exit_status;
  };
  const Case cases[] = {
      {"file not open", [] {}, 1, 103},
      {"file shrank to one and a half records",
       [] {
         WriteFileBytes(kDataFileName, Fixture("two_records_stale_tails.dat"));
         OpenDataFile();
         EXPECT_EQ(truncate(kDataFileName, 150), 0);
       },
       2, 100},
  };
  for (const Case& c : cases) {
    const ForkedResult child = RunForked([&c] {
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, STDOUT_FILENO);
      c.prepare();
      LoadContacts(c.records);
      return std::string("not stopped");
    });
    EXPECT_EQ(child.exit_status, c.exit_status) << c.what;
    EXPECT_EQ(child.report, "") << c.what;
  }
}

TEST_F(DataFile, SaveFailingHalfWayKeepsTheOldFileAndLeavesTheCodePending) {
  const std::string old_bytes = DataFileOfRows(NumberedRows(3));
  WriteFileBytes(kDataFileName, old_bytes);
  const ForkedResult child = RunForked([&old_bytes] {
    signal(SIGXFSZ, SIG_IGN);
    OpenDataFile();
    FillTable(NumberedRows(5));
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit small = {300, limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    SaveContacts();
    std::string report = Code("save", ProbeIo());
    report += ReadFileBytes(kDataFileName) == old_bytes ? " intact" : " changed";
    for (const std::string& name : FolderEntries(".")) report += " " + name;
    // The old file is still the open data file, so a later save can succeed.
    setrlimit(RLIMIT_FSIZE, &limit);
    SaveContacts();
    report += " " + Code("retry", ProbeIo()) + " " +
              Code("size", static_cast<int>(ReadFileBytes(kDataFileName).size()));
    CloseDataFile();
    return report + " " + Code("close", ProbeIo());
  });
  EXPECT_EQ(child.report, "save=101 intact peoplex.dat retry=0 size=520 close=0");
}

TEST_F(DataFile, SaveThatCannotMakeItsNewFileLeavesTheDataFileClosed) {
  // The data file was opened, then replaced by a link into a folder that does not exist.
  const std::string old_bytes = DataFileOfRows(NumberedRows(1));
  WriteFileBytes(kDataFileName, old_bytes);
  OpenDataFile();
  ASSERT_EQ(rename(kDataFileName, "kept.dat"), 0);
  ASSERT_EQ(symlink("missing/peoplex.dat", kDataFileName), 0);
  struct Case {
    int count;
    int code;  // the create's own code, or 103 once a record was written to the closed file
  };
  for (const Case& c : {Case{0, 2}, Case{2, 103}}) {
    FillTable(NumberedRows(c.count));
    SaveContacts();
    EXPECT_EQ(ProbeIo(), c.code) << c.count;
    DataFileRecordCount();
    EXPECT_EQ(ProbeIo(), 103) << c.count;
  }
  EXPECT_EQ(ReadFileBytes("kept.dat"), old_bytes);
  EXPECT_EQ(FolderEntries("."), (std::vector<std::string>{"kept.dat", kDataFileName}));
}

TEST_F(DataFile, SaveThroughALinkReplacesTheTargetAndKeepsTheLink) {
  struct Link {
    std::string name;
    std::string points_to;
    bool absolute;  // points_to is then taken from the scratch folder
  };
  struct Case {
    const char* what;
    std::vector<Link> links;  // made in this order
    std::vector<std::string> sub_entries;
  };
  const Case cases[] = {
      {"relative", {{kDataFileName, "sub/real.dat", false}}, {"real.dat"}},
      {"absolute", {{kDataFileName, "sub/real.dat", true}}, {"real.dat"}},
      {"chain, each relative to its own folder",
       {{"sub/hop", "real.dat", false}, {kDataFileName, "sub/hop", false}},
       {"hop", "real.dat"}},
  };
  for (const Case& c : cases) {
    ScratchFolder inner;
    mkdir("sub", 0755);
    WriteFileBytes("sub/real.dat", DataFileOfRows(NumberedRows(3)));
    for (const Link& link : c.links) {
      const std::string points_to = link.absolute ? inner.Path() + "/" + link.points_to : link.points_to;
      ASSERT_EQ(symlink(points_to.c_str(), link.name.c_str()), 0) << c.what;
    }
    OpenDataFile();
    LoadContacts(DataFileRecordCount());
    DeleteContact(1);
    EXPECT_EQ(ProbeIo(), 0) << c.what;
    struct stat info;
    ASSERT_EQ(lstat(kDataFileName, &info), 0) << c.what;
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << c.what;
    EXPECT_EQ(ReadFileBytes("sub/real.dat"), DataFileOfRows(TableRows())) << c.what;
    EXPECT_EQ(FolderEntries("sub"), c.sub_entries) << c.what;
    EXPECT_EQ(FolderEntries("."), (std::vector<std::string>{kDataFileName, "sub"})) << c.what;
    CloseDataFile();
  }
}

TEST_F(DataFile, SaveKeepsThePermissionBits) {
  for (const mode_t mode : {0600, 0640, 0664, 0606, 0660}) {
    WriteFileBytes(kDataFileName, "");
    chmod(kDataFileName, mode);
    EXPECT_EQ(SaveOneContactAndLook().st_mode & 07777, mode) << std::oct << mode;
  }
  // With no old file the new one gets what a plain create would give.
  unlink(kDataFileName);
  const mode_t mask = umask(027);
  SaveContacts();
  umask(mask);
  struct stat info;
  stat(kDataFileName, &info);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// Root saving a file of another user's (or group's) hands the new file to the old owner and group;
// a file that is root's own stays root's.
TEST_F(DataFile, SaveAsRootKeepsTheOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand files to another user";
  struct Case {
    uid_t user;
    gid_t group;
  };
  for (const Case& c : {Case{kNobody, kNobody}, Case{0, kNobody}, Case{kNobody, 0}, Case{0, 0}}) {
    WriteFileBytes(kDataFileName, "");
    chmod(kDataFileName, 0644);
    ASSERT_EQ(chown(kDataFileName, c.user, c.group), 0);
    const struct stat info = SaveOneContactAndLook();
    EXPECT_EQ(info.st_uid, c.user);
    EXPECT_EQ(info.st_gid, c.group);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
  }
}

// Folders and files that refuse writing only refuse an unprivileged user, so these run in a child
// that has become "nobody".
TEST_F(DataFile, SaveInAFolderThatRefusesNewFiles) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to set up files for another user";
  struct Case {
    const char* what;
    mode_t folder_mode;
    bool read_only_after_open;  // the file is the user's, who makes it read-only during the run
    int count;
    std::string report;
    bool replaced;
  };
  const Case cases[] = {
      {"writable file: rewritten in place", 0555, false, 2, "save=0 close=0 peoplex.dat", true},
      {"writable file, empty table", 0555, false, 0, "save=0 close=0 peoplex.dat", true},
      {"read-only file: left closed", 0555, true, 2, "save=103 close=103 peoplex.dat", false},
      {"read-only file, empty table", 0555, true, 0, "save=5 close=103 peoplex.dat", false},
      {"read-only file in a writable folder", 0777, true, 2, "save=103 close=103 peoplex.dat", false},
  };
  for (const Case& c : cases) {
    ScratchFolder inner;
    const std::string old_bytes = DataFileOfRows(NumberedRows(3));
    WriteFileBytes(kDataFileName, old_bytes);
    if (c.read_only_after_open) {
      ASSERT_EQ(chown(kDataFileName, kNobody, kNobody), 0);
      chmod(kDataFileName, 0644);
    } else {
      chmod(kDataFileName, 0666);
    }
    chmod(".", c.folder_mode);
    const std::vector<Row> rows = {"Zed|z||", "Amy|a||"};
    const ForkedResult child = RunForked([&c, &rows] {
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
        return std::string("skip");
      OpenDataFile();
      if (const int code = ProbeIo(); code != 0) return Code("open", code);
      if (c.read_only_after_open) chmod(kDataFileName, 0444);
      FillTable(std::vector<Row>(rows.begin(), rows.begin() + c.count));
      SaveContacts();
      std::string report = Code("save", PendingIoStatus());
      CloseDataFile();
      report += " " + Code("close", PendingIoStatus());
      for (const std::string& name : FolderEntries(".")) report += " " + name;
      return report;
    });
    if (child.report == "skip") GTEST_SKIP() << "cannot switch to user nobody here";
    EXPECT_EQ(child.report, c.report) << c.what;
    const std::vector<Row> expected(rows.begin(), rows.begin() + c.count);
    EXPECT_EQ(ReadFileBytes(kDataFileName), c.replaced ? DataFileOfRows(expected) : old_bytes) << c.what;
    chmod(".", 0700);
  }
}

}  // namespace

namespace {

// The name may come to lead elsewhere during a run: the save then replaces nothing, fails with 5
// and keeps the old file open; a later save still works once the name leads back.
TEST_F(DataFile, SaveReplacesOnlyTheFileThatWasOpened) {
  struct Case {
    const char* what;
    std::function<void()> swap;  // re-points peoplex.dat (a link to real.dat) elsewhere
    bool needs_root;
  };
  const Case cases[] = {
      {"a pipe", [] { mkfifo("other", 0644); }, false},
      {"a character device", [] { EXPECT_EQ(mknod("other", S_IFCHR | 0666, makedev(1, 3)), 0); }, true},
      {"another user's file",
       [] {
         WriteFileBytes("other", "\7\7\7");
         EXPECT_EQ(chown("other", kNobody, kNobody), 0);
       },
       true},
      {"a copy of the same file", [] { WriteFileBytes("other", ReadFileBytes("real.dat")); }, false},
  };
  for (const Case& c : cases) {
    if (c.needs_root && geteuid() != 0) continue;
    ScratchFolder inner;
    const std::string old_bytes = DataFileOfRows(NumberedRows(2));
    WriteFileBytes("real.dat", old_bytes);
    ASSERT_EQ(symlink("real.dat", kDataFileName), 0);
    OpenDataFile();
    LoadContacts(DataFileRecordCount());
    ASSERT_EQ(ProbeIo(), 0) << c.what;
    c.swap();
    struct stat before;
    ASSERT_EQ(lstat("other", &before), 0);
    unlink(kDataFileName);
    ASSERT_EQ(symlink("other", kDataFileName), 0);
    FillTable(NumberedRows(3));
    SaveContacts();
    EXPECT_EQ(ProbeIo(), 5) << c.what;
    struct stat after;
    ASSERT_EQ(lstat("other", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
    EXPECT_EQ(after.st_mode, before.st_mode) << c.what;
    EXPECT_EQ(ReadFileBytes("real.dat"), old_bytes) << c.what;
    for (const std::string& name : FolderEntries(".")) EXPECT_NE(name[0], '.') << c.what;
    // Pointed back at the file it opened, the program saves again.
    unlink(kDataFileName);
    ASSERT_EQ(symlink("real.dat", kDataFileName), 0);
    SaveContacts();
    EXPECT_EQ(ProbeIo(), 0) << c.what;
    EXPECT_EQ(FileRows(), NumberedRows(3)) << c.what;
    CloseDataFile();
  }
}

TEST_F(DataFile, AFileThatGrantsWritingToNobodyIsRefusedEvenForRoot) {
  const std::string old_bytes = DataFileOfRows(NumberedRows(2));
  WriteFileBytes(kDataFileName, old_bytes);
  chmod(kDataFileName, 0444);
  OpenDataFile();
  EXPECT_EQ(ProbeIo(), 5);
  EXPECT_TRUE(DataFileExists());
  // Made read-only during the run: the save leaves it alone.
  chmod(kDataFileName, 0644);
  OpenDataFile();
  ASSERT_EQ(ProbeIo(), 0);
  chmod(kDataFileName, 0444);
  FillTable(NumberedRows(3));
  SaveContacts();
  EXPECT_NE(ProbeIo(), 0);
  EXPECT_EQ(ReadFileBytes(kDataFileName), old_bytes);
}

// A save whose bytes are already the file's changes nothing on disk, not even the file's inode or
// its time of change, on both paths; any difference is written.
TEST_F(DataFile, SavingTheBytesTheFileHoldsWritesNothing) {
  const std::string bytes = DataFileOfRows(NumberedRows(3));
  WriteFileBytes(kDataFileName, bytes);
  OpenDataFile();
  LoadContacts(DataFileRecordCount());
  FillTable(NumberedRows(3));
  struct stat before;
  stat(kDataFileName, &before);
  SaveContacts();
  EXPECT_EQ(ProbeIo(), 0);
  struct stat after;
  stat(kDataFileName, &after);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
  // Changed behind the program's back (by another tool): the table is written after all.
  WriteFileBytes("edited", DataFileOfRows(NumberedRows(2)));
  std::string edited = bytes;
  edited[1] = 'X';
  {
    FILE* file = std::fopen(kDataFileName, "r+b");
    std::fwrite(edited.data(), 1, edited.size(), file);
    std::fclose(file);
  }
  SaveContacts();
  EXPECT_EQ(ProbeIo(), 0);
  EXPECT_EQ(ReadFileBytes(kDataFileName), bytes);
}

// A printer's failure still pending when a save looks at the old file (and finds its bytes unchanged)
// is the printer's when it is reported: the print queue, not peoplex.dat.
TEST_F(DataFile, APendingPrinterFailureStaysThePrintersThroughASave) {
  const std::string bytes = DataFileOfRows(NumberedRows(3));
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "the table changed" : "the table as the file holds it");
    WriteFileBytes(kDataFileName, bytes);
    const ChildRun child = RunInChild(
        [&] {
          OpenDataFile();
          LoadContacts(DataFileRecordCount());
          FillTable(NumberedRows(changed ? 2 : 3));
          NameIoSource(IoSource::Printer, "the printer LPT1, bound to the print queue Gone");
          SetIoStatus(kIoWriteFault, IoSource::Printer);
          SaveContacts();
          CheckIo();
        },
        "");
    EXPECT_EQ(child.exit_status, kIoWriteFault);
    EXPECT_NE(child.err.find("printer write fault (the printer LPT1, bound to the print queue Gone)"),
              std::string::npos)
        << child.err;
  }
}

// The lock: a second open of the same file, by this process or another, is refused as in use and
// leaves the file alone; the lock moves with each save to the new file.
TEST_F(DataFile, ASecondOpenOfALockedFileIsInUse) {
  WriteFileBytes(kDataFileName, DataFileOfRows(NumberedRows(2)));
  OpenDataFile();
  ASSERT_EQ(ProbeIo(), 0);
  EXPECT_FALSE(DataFileInUse());
  FillTable(NumberedRows(1));
  SaveContacts();
  ASSERT_EQ(ProbeIo(), 0);
  const ForkedResult child = RunForked([] {
    std::string report;
    for (int i = 0; i < 2; ++i) {
      OpenDataFile();
      report += Code("open", ProbeIo()) + (DataFileInUse() ? " in use " : " free ");
      CreateDataFile();
      report += Code("create", ProbeIo()) + (DataFileInUse() ? " in use; " : " free; ");
    }
    return report + Code("size", static_cast<int>(ReadFileBytes(kDataFileName).size()));
  });
  EXPECT_EQ(child.report, "open=5 in use create=5 in use; open=5 in use create=5 in use; size=104");
  CloseDataFile();
  OpenDataFile();
  EXPECT_EQ(ProbeIo(), 0);
}

// What a killed save left behind is removed at the next open, and only that: other hidden files
// and names that merely look alike stay.
TEST_F(DataFile, OpeningRemovesTheTemporaryFilesOfSavesCutShort) {
  WriteFileBytes(kDataFileName, DataFileOfRows(NumberedRows(1)));
  for (const char* name : {".peoplex.dat.a1B2c3", ".peoplex.dat.zzzzzz", ".peoplex.dat.long123",
                           ".peoplex.dat", ".other.dat.a1B2c3", "peoplex.dat.a1B2c3"})
    WriteFileBytes(name, "\1");
  mkdir(".peoplex.dat.folder", 0755);
  OpenDataFile();
  EXPECT_EQ(ProbeIo(), 0);
  EXPECT_EQ(FolderEntries("."),
            (std::vector<std::string>{".other.dat.a1B2c3", ".peoplex.dat", ".peoplex.dat.folder",
                                      ".peoplex.dat.long123", kDataFileName, "peoplex.dat.a1B2c3"}));
}

// In place, a size limit or a full disk fails before a byte of the old file changes, and the file
// stays open on the old contents.
TEST_F(DataFile, InPlaceSaveThatCannotHaveItsLengthChangesNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to set up a folder that refuses another user";
  for (const long limit_bytes : {0L, 104L, 312L, 415L}) {
    ScratchFolder inner;
    const std::string old_bytes = DataFileOfRows(NumberedRows(3));
    WriteFileBytes(kDataFileName, old_bytes);
    chmod(kDataFileName, 0666);
    chmod(".", 0555);
    const ForkedResult child = RunForked([limit_bytes] {
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
        return std::string("skip");
      signal(SIGXFSZ, SIG_IGN);
      OpenDataFile();
      LoadContacts(DataFileRecordCount());
      FillTable(NumberedRows(4));
      const rlimit limit = {static_cast<rlim_t>(limit_bytes), RLIM_INFINITY};
      setrlimit(RLIMIT_FSIZE, &limit);
      SaveContacts();
      return Code("save", ProbeIo()) + " " + Code("records", DataFileRecordCount());
    });
    chmod(".", 0700);
    EXPECT_EQ(child.report, "save=101 records=3") << limit_bytes;
    EXPECT_EQ(ReadFileBytes(kDataFileName), old_bytes) << limit_bytes;
  }
}

}  // namespace

// The Windows gate under the file services, cross-built and run under wine: the safe save with
// each of its calls failing in turn (old or new file, never torn, no temporary file left), the
// one-instance lock across a save, a save while someone else holds the file open, and the file
// identity the replacement checks.
#include <dirent.h>
#include <gtest/gtest.h>
#include <limits.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files/file.h"
#include "platform/files/file_lock.h"
#include "platform/files/file_replacement.h"
#include "platform/files/system_calls.h"
#include "platform/program/io_status.h"

namespace fs = std::filesystem;

namespace {

class Folder {
 public:
  Folder() {
    for (int n = 0;; ++n) {
      path_ = fs::temp_directory_path() / ("peoplex-gate-" + std::to_string(n));
      if (fs::create_directory(path_)) break;
    }
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
    return names;
  }

 private:
  fs::path path_;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

ReplacementReport Save(FileHandle& file, const std::string& path, const std::string& bytes) {
  FileReplacement replacement;
  BeginReplacement(replacement, file, path.c_str());
  WriteReplacement(replacement, reinterpret_cast<const uint8_t*>(bytes.data()),
                   static_cast<int>(bytes.size()));
  return FinishReplacement(replacement, file);
}

// Opens `path` and takes its lock, as the program's start does.
FileHandle OpenLocked(const std::string& path) {
  FileHandle file;
  OpenFile(file, path.c_str());
  EXPECT_TRUE(file.is_open) << path;
  EXPECT_EQ(LockWholeFile(file.fd), FileLock::Taken);
  return file;
}

// Whether another instance could take the file's lock now.
FileLock LockOfAnotherOpen(const std::string& path) {
  FileHandle other;
  OpenFile(other, path.c_str());
  if (!other.is_open) return FileLock::Failed;
  const FileLock lock = LockWholeFile(other.fd);
  CloseFile(other);
  return lock;
}

const std::string kOld(208, 'o');
const std::string kNew(312, 'n');

}  // namespace

TEST(WindowsGate, ASaveWithEachOfItsCallsFailingLeavesTheOldOrTheNewFileWholeAndNoTemporaryFile) {
  int calls = 0;
  {
    Folder folder;
    const std::string path = folder.File("PEOPLEX.DAT");
    WriteAll(path, kOld);
    FileHandle file = OpenLocked(path);
    InjectFault({});
    ASSERT_FALSE(ReplacementFailed(Save(file, path, kNew)));
    calls = SystemCallsMade();
    ClearFault();
    CloseFile(file);
    EXPECT_EQ(ReadAll(path), kNew);
  }
  ASSERT_GT(calls, 5);
  for (const FaultMode mode : {FaultMode::Once, FaultMode::ShortCount}) {
    for (int nth = 1; nth <= calls; ++nth) {
      SCOPED_TRACE("call " + std::to_string(nth) + (mode == FaultMode::Once ? " fails" : " is cut short"));
      Folder folder;
      const std::string path = folder.File("PEOPLEX.DAT");
      WriteAll(path, kOld);
      FileHandle file = OpenLocked(path);
      SetIoStatus(0);
      InjectFault({nth, EIO, mode});
      const ReplacementReport report = Save(file, path, kNew);
      const SystemCall failed = LoggedCall(nth);
      ClearFault();
      SCOPED_TRACE(SystemCallName(failed));
      const std::string now = ReadAll(path);
      if (ReplacementFailed(report)) {
        EXPECT_EQ(now, kOld);
        EXPECT_NE(ProbeIo(), 0);
      } else {
        EXPECT_EQ(now, kNew);
      }
      EXPECT_EQ(folder.Names(), std::vector<std::string>{"PEOPLEX.DAT"});
      if (file.is_open) CloseFile(file);
      SetIoStatus(0);
    }
  }
}

TEST(WindowsGate, TheLockHoldsAcrossASaveAndEndsWithTheClose) {
  Folder folder;
  const std::string path = folder.File("PEOPLEX.DAT");
  WriteAll(path, kOld);
  FileHandle file = OpenLocked(path);
  EXPECT_EQ(LockOfAnotherOpen(path), FileLock::InUse);
  // Taking it again through the same handle is harmless, as on POSIX.
  EXPECT_EQ(LockWholeFile(file.fd), FileLock::Taken);
  ASSERT_FALSE(ReplacementFailed(Save(file, path, kNew)));
  EXPECT_EQ(LockOfAnotherOpen(path), FileLock::InUse);
  // Reads of the data stay open to others while it is locked.
  EXPECT_EQ(ReadAll(path), kNew);
  CloseFile(file);
  EXPECT_EQ(LockOfAnotherOpen(path), FileLock::Taken);
}

TEST(WindowsGate, ASaveWhileSomeoneHoldsTheFileOpenFailsWithTheOldFileKeptAndLocked) {
  Folder folder;
  const std::string path = folder.File("PEOPLEX.DAT");
  WriteAll(path, kOld);
  FileHandle file = OpenLocked(path);
  FileHandle reader;
  OpenFile(reader, path.c_str());
  ASSERT_TRUE(reader.is_open);
  SetIoStatus(0);
  const ReplacementReport report = Save(file, path, kNew);
  EXPECT_TRUE(ReplacementFailed(report));
  EXPECT_EQ(report.result, ReplacementResult::FailedOldKept);
  EXPECT_EQ(report.error_number, EACCES);
  EXPECT_EQ(ProbeIo(), 5);
  EXPECT_EQ(ReadAll(path), kOld);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"PEOPLEX.DAT"});
  // The old file is open again, locked, and takes the next save once the reader has gone.
  ASSERT_TRUE(file.is_open);
  CloseFile(reader);
  EXPECT_EQ(LockOfAnotherOpen(path), FileLock::InUse);
  SetIoStatus(0);
  EXPECT_FALSE(ReplacementFailed(Save(file, path, kNew)));
  EXPECT_EQ(ReadAll(path), kNew);
  CloseFile(file);
}

TEST(WindowsGate, ANameThatLeadsToAnotherFileIsNotReplaced) {
  Folder folder;
  const std::string path = folder.File("PEOPLEX.DAT");
  WriteAll(path, kOld);
  FileHandle file = OpenLocked(path);
  CloseFile(file);
  // Another file takes the name: a program that saves its own way.
  WriteAll(folder.File("other"), kOld);
  fs::rename(folder.File("other"), path);
  SetIoStatus(0);
  const ReplacementReport report = Save(file, path, kNew);
  EXPECT_EQ(report.cause, ReplacementCause::OtherFile);
  EXPECT_EQ(ProbeIo(), 5);
  EXPECT_EQ(ReadAll(path), kOld);
}

TEST(WindowsGate, NamesAreComparedWithoutCaseAndUnchangedBytesAreNotWritten) {
  Folder folder;
  WriteAll(folder.File("PEOPLEX.DAT"), kOld);
  const std::string other_spelling = folder.File("peoplex.dat");
  FileHandle file = OpenLocked(other_spelling);
  SetIoStatus(0);
  EXPECT_EQ(Save(file, other_spelling, kOld).result, ReplacementResult::Unchanged);
  EXPECT_FALSE(ReplacementFailed(Save(file, other_spelling, kNew)));
  CloseFile(file);
  EXPECT_EQ(ReadAll(folder.File("PEOPLEX.DAT")), kNew);
  EXPECT_EQ(folder.Names().size(), 1u);
}

TEST(WindowsGate, LeftoverTemporaryFilesOfThisFileAloneAreRemoved) {
  Folder folder;
  const std::string path = folder.File("PEOPLEX.DAT");
  WriteAll(path, kOld);
  WriteAll(folder.File(".PEOPLEX.DAT.a1b2c3"), "cut");
  WriteAll(folder.File(".PEOPLEX.DAT.keep"), "not one of ours");
  WriteAll(folder.File(".OTHER.DAT.a1b2c3"), "another file's");
  RemoveLeftoverReplacements(path.c_str());
  std::vector<std::string> names = folder.Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".OTHER.DAT.a1b2c3", ".PEOPLEX.DAT.keep", "PEOPLEX.DAT"}));
}

// The converter's calls: the folder listing in getdents64's form, a removal by the folder's
// descriptor, the sync's folder lock (one holder, and free again with the descriptor's close) and
// the full path in place of a real one.
TEST(WindowsGate, TheConvertersFolderCallsListRemoveLockAndFindAsOnPosix) {
  Folder folder;
  const std::string long_name(200, 'n');
  for (const std::string& name : {std::string("a.vcf"), std::string("\xC3\xA4\xE2\x82\xAC.vcf"), long_name}) {
    // The gate takes UTF-8 names; std::filesystem's narrow names are in the ANSI code page.
    const int fd = SysOpen((folder.File("") + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ASSERT_GE(fd, 0) << name;
    SysClose(fd);
  }
  const std::string folder_path = folder.File("");
  const int folder_fd = SysOpen(folder_path.c_str(), O_RDONLY | O_DIRECTORY, 0);
  ASSERT_GE(folder_fd, 0) << errno;
  std::vector<std::string> listed;
  alignas(dirent64) char entries[1024];  // room for a few entries a call, so the listing goes on
  ssize_t got = 0;
  while ((got = SysListFolder(folder_fd, entries, sizeof entries)) > 0) {
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      listed.push_back(entry->d_name);
      at += entry->d_reclen;
    }
  }
  EXPECT_EQ(got, 0) << errno;
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{".", "..", "a.vcf", long_name, "\xC3\xA4\xE2\x82\xAC.vcf"}));

  EXPECT_EQ(SysUnlinkAt(folder_fd, "a.vcf"), 0) << errno;
  EXPECT_FALSE(fs::exists(folder.File("a.vcf")));
  EXPECT_EQ(SysUnlinkAt(folder_fd, "a.vcf"), -1);
  EXPECT_EQ(errno, ENOENT);

  ASSERT_EQ(SysLockFolder(folder_fd), 0) << errno;
  const int second_fd = SysOpen((folder_path + "/.").c_str(), O_RDONLY | O_DIRECTORY, 0);
  ASSERT_GE(second_fd, 0);
  EXPECT_EQ(SysLockFolder(second_fd), -1);
  EXPECT_EQ(errno, EWOULDBLOCK);
  SysClose(folder_fd);
  EXPECT_EQ(SysLockFolder(second_fd), 0) << "the lock ends with the descriptor it was taken through";
  SysClose(second_fd);

  char real[PATH_MAX];
  ASSERT_EQ(SysRealPath((folder_path + "/sub/../" + long_name).c_str(), real), 0);
  EXPECT_EQ(std::string(real).find('\\'), std::string::npos) << real;
  EXPECT_EQ(fs::path(real), fs::path(folder.File(long_name)).lexically_normal().generic_string());
}

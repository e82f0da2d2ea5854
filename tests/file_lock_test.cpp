// The whole-file lock: a second open of the same file is refused while the first holds the lock,
// also from another process, and the lock goes with the file's close or the holder's end.
#include "platform/files/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/background_process.h"
#include "tests/support/scratch_folder.h"

namespace {

int OpenForWriting(const std::string& path) { return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); }

// What a separate process gets when it tries the lock (the child's exit status is the result).
FileLock LockFromChild(const std::string& path) {
  xtest::BackgroundProcess child;
  child.StartBody([&] { _exit(static_cast<int>(LockWholeFile(OpenForWriting(path)))); }, {});
  return static_cast<FileLock>(child.WaitForExit(-1).value_or(-1));
}

TEST(FileLock, ASecondOpenIsRefusedUntilTheFirstIsClosed) {
  ScratchFolder folder;
  const std::string path = folder.Path() + "/peoplex.dat";
  const int first = OpenForWriting(path);
  const int second = OpenForWriting(path);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  EXPECT_EQ(LockWholeFile(first), FileLock::Taken);
  EXPECT_EQ(LockWholeFile(first), FileLock::Taken) << "taking it again on the same open file";
  EXPECT_EQ(LockWholeFile(second), FileLock::InUse) << "another open in the same process";
  EXPECT_EQ(LockFromChild(path), FileLock::InUse) << "another process";
  close(first);
  EXPECT_EQ(LockWholeFile(second), FileLock::Taken);
  close(second);
}

TEST(FileLock, TheLockEndsWithTheProcessThatHeldIt) {
  ScratchFolder folder;
  const std::string path = folder.Path() + "/peoplex.dat";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  xtest::BackgroundProcess holder;
  holder.StartBody(
      [&] {
        LockWholeFile(OpenForWriting(path));
        (void)!write(ready[1], "x", 1);
        pause();
      },
      {});
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  EXPECT_EQ(LockFromChild(path), FileLock::InUse);
  holder.Kill();
  EXPECT_EQ(LockFromChild(path), FileLock::Taken);
  close(ready[0]);
  close(ready[1]);
}

}  // namespace

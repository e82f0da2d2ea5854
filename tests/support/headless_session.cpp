// The in-process headless stage: environment, a key pipe on standard input, a scratch folder.
#include "tests/support/headless_session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

// Prepares the process for headless runs on the first call and returns the same session
// afterwards. FeedKeys, TraceLines and ScreenshotCount all reach it through this call, so
// whichever runs first does the setup. Keys go into the write end kept in the session and come out
// on descriptor 0.
const HeadlessSession& StartHeadlessSession() {
  // Never destroyed, so the clean-up at exit still finds the folder name.
  static const HeadlessSession& session = *[] {
    HeadlessSession& s = *new HeadlessSession;
    s.folder = MakeScratchFolder("headless");
    s.trace_path = s.folder + "/trace.txt";
    s.shots_dir = s.folder + "/shots";
    mkdir(s.shots_dir.c_str(), 0755);
    setenv("PEOPLEX_VIDEO", "headless", 1);
    setenv("PEOPLEX_TRACE", s.trace_path.c_str(), 1);
    setenv("PEOPLEX_SCREENSHOTS", s.shots_dir.c_str(), 1);
    int fds[2];
    // If no pipe can be made, key_feed_fd stays -1 and FeedKeys fails its assertion.
    if (pipe(fds) == 0) {
      dup2(fds[0], 0);
      close(fds[0]);
      s.key_feed_fd = fds[1];
    }
    // By exit the session exists, so this call only returns it. Removal errors go into the error
    // code and are dropped.
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(StartHeadlessSession().folder, ignored);
    });
    return &s;
  }();
  return session;
}

void FeedKeys(std::string_view script) {
  // One write must take the whole script; a short count fails the test.
  const ssize_t written = write(StartHeadlessSession().key_feed_fd, script.data(), script.size());
  ASSERT_EQ(written, static_cast<ssize_t>(script.size())) << "the key pipe is full or closed";
}

std::vector<std::string> TraceLines() { return SplitLines(ReadFileBytes(StartHeadlessSession().trace_path)); }

size_t ScreenshotCount() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator(StartHeadlessSession().shots_dir)) {
    ++count;
  }
  return count;
}

// The headless program and the unit tests stay clear of the window's libraries: a running headless
// session maps no SDL or X11 library (nor the C++ run-time library), and no test program is linked
// against one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "shared_constants.h"
#include "tests/support/background_process.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

bool NamesAWindowLibrary(const std::string& text) {
  return text.find("libSDL2") != std::string::npos || text.find("libX11") != std::string::npos ||
         text.find("libxcb") != std::string::npos || text.find("libwayland") != std::string::npos;
}

TEST(HeadlessBorders, ARunningHeadlessSessionMapsNoWindowLibrary) {
  const std::string folder = MakeScratchFolder("borders");
  ASSERT_FALSE(folder.empty());
  for (const char* name : kRunTimeFileNames)
    fs::copy_file(fs::path(PEOPLEX_DIST_DIR) / name, fs::path(folder) / name);
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  xtest::ProcessLaunch launch;
  launch.argv = {std::string(PEOPLEX_DIST_DIR) + "/peoplex"};
  launch.environment = xtest::BaseEnvironment();
  launch.environment.push_back("PEOPLEX_VIDEO=headless");
  launch.environment.push_back("PEOPLEX_TRACE=" + folder + "/trace.txt");
  launch.environment.push_back("PEOPLEX_LPT1=" + folder + "/printer.txt");
  launch.folder = folder;
  launch.stdin_fd = keys[0];
  xtest::BackgroundProcess program;
  ASSERT_TRUE(program.Start(launch)) << program.Failure();
  close(keys[0]);
  // Enter for the missing-file notice; then the program waits at the main menu with its input open.
  ASSERT_EQ(write(keys[1], "\r", 1), 1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ReadFileBytes(folder + "/trace.txt").find("readline") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string maps = ReadFileBytes("/proc/" + std::to_string(program.Pid()) + "/maps");
  ASSERT_NE(maps.find("peoplex"), std::string::npos) << "the program is not running";
  EXPECT_FALSE(NamesAWindowLibrary(maps)) << maps;
  // The program's code throws nothing and asks nothing of the C++ run-time library, so it is not
  // loaded at all (a sanitizer's run-time brings it along).
  if (maps.find("libasan") == std::string::npos) {
    EXPECT_EQ(maps.find("libstdc++"), std::string::npos) << maps;
  }
  ASSERT_EQ(write(keys[1], "9y", 2), 2);
  close(keys[1]);
  EXPECT_EQ(program.WaitForExit(10000), 0);
  fs::remove_all(folder);
}

// Every program beside this one in the build's test folder, and the program itself.
TEST(HeadlessBorders, NoTestProgramAndNotTheProgramIsLinkedAgainstAWindowLibrary) {
  const fs::path tests_folder = fs::read_symlink("/proc/self/exe").parent_path();
  std::vector<std::string> binaries = {std::string(PEOPLEX_DIST_DIR) + "/peoplex"};
  for (const auto& entry : fs::directory_iterator(tests_folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name.size() > 5 && name.substr(name.size() - 5) == "_test")
      binaries.push_back(entry.path().string());
  }
  ASSERT_GT(binaries.size(), 2u);
  for (const std::string& binary : binaries) {
    const xtest::ToolResult ldd = xtest::RunTool({"ldd", binary}, xtest::BaseEnvironment(), 10000);
    ASSERT_EQ(ldd.exit_status, 0) << binary << ": " << ldd.errors;
    EXPECT_FALSE(NamesAWindowLibrary(ldd.output)) << binary << ":\n" << ldd.output;
  }
}

}  // namespace

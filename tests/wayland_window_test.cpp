// The window under a real Wayland compositor, weston, started by each test in a runtime folder of
// its own: with its X11 back end on a private X server the window appears, takes a typed key and
// saves when its close button is pressed; with its headless back end, which has no input device,
// the start ends at the graphics failure with a line saying why, or opens on the X display.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/background_process.h"
#include "tests/support/data_records.h"
#include "tests/support/program_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/window_program.h"
#include "tests/support/x_server.h"

namespace {

using xtest::BackgroundProcess;
using xtest::BaseEnvironment;
using xtest::ProcessLaunch;
using xtest::WindowProgram;
using xtest::XServer;

constexpr const char* kSocketName = "peoplex-wayland";
constexpr int kOutputWidthPx = 640;
constexpr int kOutputHeightPx = 480;
// weston's window sits at the X screen's top left; the screen is this much taller, so the pointer
// can leave that window and come back in.
constexpr int kStripBelowOutputPx = 40;
constexpr int kStartTimeoutMs = 10000;

// weston with the desktop shell and no panel, on an output exactly the picture's size: a window
// larger than its output (the picture and its title bar) is placed at the output's top left, with
// its title bar above it, so every position below is known.
class Weston {
 public:
  enum class Backend { X11, Headless };

  Weston(Backend backend, const XServer* x_server) {
    folder_ = MakeScratchFolder("weston");
    if (folder_.empty() || chmod(folder_.c_str(), 0700) != 0) {
      failure_ = "cannot make the runtime folder";
      return;
    }
    if (!WriteFileBytes(folder_ + "/weston.ini", "[shell]\npanel-position=none\n")) {
      failure_ = "cannot write weston.ini";
      return;
    }
    ProcessLaunch launch;
    launch.argv = {
        "weston",
        "--config=" + folder_ + "/weston.ini",
        std::string("--backend=") + (backend == Backend::X11 ? "x11-backend.so" : "headless-backend.so"),
        "--shell=desktop-shell.so",
        std::string("--socket=") + kSocketName,
        "--width=" + std::to_string(kOutputWidthPx),
        "--height=" + std::to_string(kOutputHeightPx),
        "--idle-time=0"};
    launch.environment = x_server != nullptr ? x_server->ClientEnvironment() : BaseEnvironment();
    launch.environment.push_back("XDG_RUNTIME_DIR=" + folder_);
    launch.err_path = folder_ + "/weston.log";
    if (!process_.Start(launch)) {
      failure_ = "cannot start weston: " + process_.Failure();
      return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    while (!std::filesystem::exists(folder_ + "/" + kSocketName + ".lock") ||
           !std::filesystem::exists(folder_ + "/" + kSocketName)) {
      if (std::chrono::steady_clock::now() > deadline) {
        failure_ = "weston did not open its socket; its log is in " + folder_;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The shell takes a moment more to bind its keys and to place windows.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }

  ~Weston() {
    process_.SendSignal(SIGTERM);
    if (!process_.WaitForExit(kStartTimeoutMs).has_value()) process_.Kill();
    if (!folder_.empty() && !::testing::Test::HasFailure()) {
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    }
  }

  const std::string& Failure() const { return failure_; }
  // What the program needs to use this compositor and no other.
  std::vector<std::string> ClientEnvironment() const {
    return {"XDG_RUNTIME_DIR=" + folder_, std::string("WAYLAND_DISPLAY=") + kSocketName,
            "SDL_VIDEODRIVER=wayland"};
  }

 private:
  std::string folder_;
  std::string failure_;
  BackgroundProcess process_;
};

// weston follows the X pointer inside its window by the steps between motion events, and the first
// of those after it starts may be lost: its pointer then stays that far off the X one, and every
// click lands elsewhere than on the X screen. Where the pointer enters the window it takes the
// position itself, so the pointer goes out below the output and comes back in at x, y.
bool EnterWestonWindowAt(const XServer& x_server, int x, int y) {
  const int below_output_y = kOutputHeightPx + kStripBelowOutputPx / 2;
  if (!x_server.Xdotool({"mousemove", std::to_string(x), std::to_string(below_output_y)})) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!x_server.Xdotool({"mousemove", std::to_string(x), std::to_string(y)})) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return true;
}

const TestContact kNovak{"Novak Ana", "Ljubljana", "Presernova 1", "111"};
const TestContact kAdded{"Zupan Eva", "Kranj", "Trg 1", "555"};

TEST(WaylandWindow, AppearsTakesTypedKeysAndSavesWhenItsCloseButtonIsPressed) {
  XServer x_server(kOutputWidthPx, kOutputHeightPx + kStripBelowOutputPx);
  ASSERT_EQ(x_server.Failure(), "");
  Weston weston(Weston::Backend::X11, &x_server);
  ASSERT_EQ(weston.Failure(), "");
  // No DISPLAY: the window can only be a Wayland one.
  WindowProgram program(nullptr, DataFileOf({kNovak}), weston.ClientEnvironment());
  ASSERT_EQ(program.Failure(), "");
  ASSERT_TRUE(program.WaitForKeyWait(1, xtest::kStartTimeoutMs)) << "the main menu did not appear";
  // Keys reach weston's window on the X server, and weston hands them to the focused window.
  ASSERT_TRUE(EnterWestonWindowAt(x_server, 320, 240));
  for (const std::string& field : {"1" + kAdded.name, kAdded.city, kAdded.address, kAdded.tel}) {
    ASSERT_TRUE(x_server.Xdotool({"type", "--delay", "30", "--", field}));
    ASSERT_TRUE(x_server.Xdotool({"key", "Return"}));
  }
  // The form takes the last Enter and the main menu waits again.
  ASSERT_TRUE(program.WaitForKeyWait(6 + static_cast<int>(kAdded.name.size())));
  // Move the window down by its title bar's height and more (the shell's Super+drag), then press
  // the close button at the title bar's right end.
  constexpr int kMovedPx = 60;
  ASSERT_TRUE(EnterWestonWindowAt(x_server, 320, 200));
  ASSERT_TRUE(x_server.Xdotool({"keydown", "super", "mousedown", "1", "mousemove", "320", "230", "mousemove",
                                "320", std::to_string(200 + kMovedPx), "mouseup", "1", "keyup", "super"}));
  // On a loaded machine the shell may place the moved window late: the click is tried again until
  // the program ends (a click that lands on the screen itself does nothing).
  std::optional<int> exit_status;
  for (int attempt = 1; attempt <= 6 && !exit_status.has_value(); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300 * attempt));
    ASSERT_TRUE(x_server.Xdotool(
        {"mousemove", std::to_string(kOutputWidthPx - 18), std::to_string(kMovedPx - 12), "click", "1"}));
    exit_status = program.WaitForExit(1000);
  }
  EXPECT_EQ(exit_status, 0);
  ASSERT_TRUE(program.DataFile().has_value());
  EXPECT_EQ(DecodeDataFile(*program.DataFile()), (std::vector<TestContact>{kNovak, kAdded}));
  EXPECT_EQ(program.Err(), "");
}

TEST(WaylandWindow, ACompositorWithoutAnyInputDeviceIsAGraphicsFailureOrTheXDisplay) {
  Weston weston(Weston::Backend::Headless, nullptr);
  ASSERT_EQ(weston.Failure(), "");
  const std::string why = "the Wayland compositor offers no wl_seat (any input device)";
  for (const bool driver_named : {true, false}) {
    SCOPED_TRACE(driver_named ? "SDL_VIDEODRIVER=wayland" : "WAYLAND_DISPLAY alone");
    std::vector<std::string> environment = weston.ClientEnvironment();
    if (!driver_named) environment.pop_back();
    WindowProgram program(nullptr, DataFileOf({kNovak}), environment);
    ASSERT_EQ(program.Failure(), "");
    EXPECT_EQ(program.WaitForExit(), 1);
    EXPECT_EQ(program.Out().rfind("Graphics initialization error !!!\r\nProgram terminated !!!\r\n", 0), 0u)
        << program.Out();
    EXPECT_NE(program.Err().find("peoplex: cannot start graphics: " + why + "\n"), std::string::npos)
        << program.Err();
    EXPECT_EQ(program.DataFile(), DataFileOf({kNovak}));
  }
  // With an X display there too, the window opens there and says so.
  XServer x_server(1024, 768);
  ASSERT_EQ(x_server.Failure(), "");
  WindowProgram program(&x_server, DataFileOf({kNovak}), weston.ClientEnvironment());
  ASSERT_EQ(program.Failure(), "");
  ASSERT_NE(program.Window(), 0u);
  ASSERT_TRUE(program.WaitForKeyWait(1, xtest::kStartTimeoutMs));
  ASSERT_TRUE(program.Type("9y"));
  EXPECT_EQ(program.WaitForExit(), 0);
  EXPECT_EQ(program.Err(), "peoplex: " + why + "; the window opens on the X display " +
                               x_server.DisplayName() + " instead\n");
}

}  // namespace

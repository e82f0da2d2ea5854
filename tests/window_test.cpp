// The desktop window under a real X server: keys typed with xdotool reach the program as the
// bytes of the PC keyboard, the window shows exactly the framebuffer at every size, and closing the
// window or a termination signal saves like a confirmed Quit. Each test starts its own Xvfb.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/rgb_image.h"
#include "tests/support/window_program.h"
#include "tests/support/x_server.h"

namespace {

using xtest::DifferenceFromFitted;
using xtest::DifferenceFromScaled;
using xtest::PictureRectangle;
using xtest::ReadPng;
using xtest::RgbImage;
using xtest::WindowGeometry;
using xtest::WindowManager;
using xtest::WindowProgram;
using xtest::XServer;

// The characters the tests type beyond ASCII, bound to keys of their own on every test server.
// é ë ü ö are in code page 437 (130, 137, 129, 148); ø and € are not.
constexpr const char* kExtraCharacters = "éëüöø€";
constexpr int kIdleSeconds = 5;
// How long a test waits for the window to show a change it asked for (a resize, fullscreen).
constexpr int kRedrawTimeoutMs = 5000;

const TestContact kAbel = {"Abel Ana", "Celje", "Glavni trg 1", "03 111"};

struct Screen {
  int width_px;
  int height_px;
};

// A server that is up, with the extra characters on keys; a test that cannot have one fails.
class Window : public ::testing::Test {
 protected:
  void StartServer(Screen screen, WindowManager window_manager = WindowManager::None) {
    server_ = std::make_unique<XServer>(screen.width_px, screen.height_px, window_manager);
    ASSERT_EQ(server_->Failure(), "");
    ASSERT_TRUE(server_->Client({"bind-characters", kExtraCharacters}).has_value());
  }

  // The program started with Abel in its data file, its window up and waiting at the main menu.
  void StartProgramAtMainMenu() {
    program_ = std::make_unique<WindowProgram>(server_.get(), Record(kAbel));
    ASSERT_EQ(program_->Failure(), "");
    ASSERT_NE(program_->Window(), 0u) << "no window appeared";
    ASSERT_TRUE(program_->WaitForKeyWait(1)) << "the main menu did not come up";
  }

  // Main menu "1", then the four fields, each ended by Enter. Returns after the program has read
  // the last field, so the contact is in its table (not yet in the file).
  void AddContact(const std::vector<std::string>& typed_fields) {
    ASSERT_TRUE(program_->Type("1"));
    for (const std::string& field : typed_fields) {
      ASSERT_TRUE(program_->Type(field));
      ASSERT_TRUE(program_->Keys({"Return"}));
    }
    ASSERT_TRUE(program_->WaitForTrace("readline 34 17 ")) << "the telephone field was never read";
  }

  // What the X server shows in the window's inside.
  std::optional<RgbImage> GrabWindow() {
    const std::optional<WindowGeometry> geometry = server_->Geometry(program_->Window());
    if (!geometry.has_value()) return std::nullopt;
    return server_->Grab(geometry->x, geometry->y, geometry->width_px, geometry->height_px);
  }

  // Grabs the window until `check` finds nothing wrong with the picture, at most kRedrawTimeoutMs;
  // the window manager and the program each take their time to settle. Returns the last complaint.
  std::string AwaitPicture(const std::function<std::string(const RgbImage&)>& check) {
    std::string complaint = "the window could not be grabbed";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRedrawTimeoutMs);
    do {
      if (const std::optional<RgbImage> shown = GrabWindow()) {
        complaint = check(*shown);
        if (complaint.empty()) return "";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return complaint;
  }

  std::unique_ptr<XServer> server_;
  std::unique_ptr<WindowProgram> program_;
};

std::string SizeComplaint(const RgbImage& shown, int width_px, int height_px) {
  if (shown.width_px == width_px && shown.height_px == height_px) return "";
  return "window is " + std::to_string(shown.width_px) + "x" + std::to_string(shown.height_px) +
         ", expected " + std::to_string(width_px) + "x" + std::to_string(height_px);
}

// ---- Keys ----

struct KeyStep {
  enum class Kind { Type, Key } kind;
  std::string what;  // UTF-8 text for xdotool type, or an xdotool key name
  std::vector<int> keys_read;
};

// The main menu ignores every one of these keys (none is a menu digit), so each shows up in the
// trace exactly as the program read it.
const std::vector<KeyStep> kMenuKeySteps = {
    {KeyStep::Kind::Type, "x", {120}},
    {KeyStep::Kind::Type, "é", {130}},
    {KeyStep::Kind::Type, "öü", {148, 129}},
    {KeyStep::Kind::Type, "ø€", {111, 63}},  // not in code page 437: the base letter, a question mark
    {KeyStep::Kind::Key, "Return", {13}},
    {KeyStep::Kind::Key, "BackSpace", {8}},
    {KeyStep::Kind::Key, "Tab", {9}},
    {KeyStep::Kind::Key, "Escape", {27}},
    {KeyStep::Kind::Key, "F1", {0, 59}},
    {KeyStep::Kind::Key, "F10", {0, 68}},
    {KeyStep::Kind::Key, "F11", {0, 133}},
    {KeyStep::Kind::Key, "F12", {0, 134}},
    {KeyStep::Kind::Key, "Home", {0, 71}},
    {KeyStep::Kind::Key, "Up", {0, 72}},
    {KeyStep::Kind::Key, "Prior", {0, 73}},
    {KeyStep::Kind::Key, "Left", {0, 75}},
    {KeyStep::Kind::Key, "Right", {0, 77}},
    {KeyStep::Kind::Key, "End", {0, 79}},
    {KeyStep::Kind::Key, "Down", {0, 80}},
    {KeyStep::Kind::Key, "Next", {0, 81}},
    {KeyStep::Kind::Key, "Insert", {0, 82}},
    {KeyStep::Kind::Key, "Delete", {0, 83}},
    {KeyStep::Kind::Key, "KP_Up", {0, 72}},  // the keypad with Num Lock off
    {KeyStep::Kind::Key, "ctrl+a", {1}},
    {KeyStep::Kind::Key, "ctrl+z", {26}},
    {KeyStep::Kind::Key, "alt+q", {0, 16}},  // and no "q" from the same key
    {KeyStep::Kind::Key, "alt+l", {0, 38}},
    {KeyStep::Kind::Key, "alt+z", {0, 44}},
};

TEST_F(Window, TypedKeysArriveAsTheirPcKeyBytes) {
  StartServer({1024, 768});
  StartProgramAtMainMenu();
  std::vector<int> expected;
  for (const KeyStep& step : kMenuKeySteps) {
    ASSERT_TRUE(step.kind == KeyStep::Kind::Type ? program_->Type(step.what) : program_->Keys({step.what}))
        << step.what;
    expected.insert(expected.end(), step.keys_read.begin(), step.keys_read.end());
  }
  // Ctrl+ScrollLock is Ctrl-Break for keyboards without a Pause key.
  ASSERT_TRUE(program_->Keys({"ctrl+Scroll_Lock"}));
  EXPECT_EQ(program_->WaitForExit(), 255);
  EXPECT_EQ(program_->KeysRead(), expected);
}

TEST_F(Window, FieldsTypedInTheWindowAreStoredAsCodePage437) {
  StartServer({1024, 768});
  StartProgramAtMainMenu();
  ASSERT_TRUE(program_->Type("1"));
  // Name: a letter the page lacks is its base letter, a sign it lacks a question mark; Backspace
  // takes back the two x.
  ASSERT_TRUE(program_->Type("Zoë Mø€üllxx"));
  ASSERT_TRUE(program_->Keys({"BackSpace", "BackSpace"}));
  ASSERT_TRUE(program_->Type("er"));
  ASSERT_TRUE(program_->Keys({"Return"}));
  // City: Esc empties the line.
  ASSERT_TRUE(program_->Type("Paris"));
  ASSERT_TRUE(program_->Keys({"Escape"}));
  ASSERT_TRUE(program_->Type("Orléans"));
  ASSERT_TRUE(program_->Keys({"Return"}));
  ASSERT_TRUE(program_->Type("Rue 1"));
  ASSERT_TRUE(program_->Keys({"Return"}));
  ASSERT_TRUE(program_->Type("0123"));
  ASSERT_TRUE(program_->Keys({"Return"}));
  ASSERT_TRUE(program_->Type("9y"));
  EXPECT_EQ(program_->WaitForExit(), 0);
  const std::vector<TestContact> saved = DecodeDataFile(program_->DataFile().value_or(""));
  const TestContact zoe = {"Zo\x89 Mo?\x81ller",
                           "Orl\x82"
                           "ans",
                           "Rue 1", "0123"};
  EXPECT_EQ(saved, (std::vector<TestContact>{kAbel, zoe}));
}

TEST_F(Window, CtrlPauseEndsAtOnceAndSavesNothing) {
  StartServer({1024, 768});
  StartProgramAtMainMenu();
  AddContact({"Zoe", "Lyon", "Rue 1", "0123"});
  ASSERT_TRUE(program_->Keys({"ctrl+Pause"}));
  EXPECT_EQ(program_->WaitForExit(), 255);
  EXPECT_EQ(program_->DataFile(), Record(kAbel));
}

TEST_F(Window, CtrlPauseDiscardsTheKeysTypedAheadOfIt) {
  StartServer({1024, 768});
  StartProgramAtMainMenu();
  AddContact({"Zoe", "Lyon", "Rue 1", "0123"});
  // While the program is stopped its keys queue up: a confirmed Quit, then Ctrl+Pause behind it.
  program_->SendSignal(SIGSTOP);
  ASSERT_TRUE(program_->Type("9y"));
  ASSERT_TRUE(program_->Keys({"ctrl+Pause"}));
  program_->SendSignal(SIGCONT);
  EXPECT_EQ(program_->WaitForExit(), 255);
  EXPECT_EQ(program_->DataFile(), Record(kAbel));
}

// ---- Quit requests ----

// The window manager's close request, the two termination signals, and the X server going away
// under the program (a desktop session ending).
enum class QuitRequest { CloseWindow, Sigterm, Sighup, ServerGone };

std::string NameOf(QuitRequest request) {
  switch (request) {
    case QuitRequest::CloseWindow:
      return "CloseWindow";
    case QuitRequest::Sigterm:
      return "Sigterm";
    case QuitRequest::Sighup:
      return "Sighup";
    case QuitRequest::ServerGone:
      return "ServerGone";
  }
  return "Unknown";
}

void PrintTo(QuitRequest request, std::ostream* out) { *out << NameOf(request); }

class WindowQuit : public Window, public ::testing::WithParamInterface<QuitRequest> {};

TEST_P(WindowQuit, SavesTheTableLikeAConfirmedQuit) {
  StartServer({1024, 768});
  StartProgramAtMainMenu();
  AddContact({"Zoe", "Lyon", "Rue 1", "0123"});
  switch (GetParam()) {
    case QuitRequest::CloseWindow:
      ASSERT_TRUE(server_->RequestClose(program_->Window()));
      break;
    case QuitRequest::Sigterm:
      program_->SendSignal(SIGTERM);
      break;
    case QuitRequest::Sighup:
      program_->SendSignal(SIGHUP);
      break;
    case QuitRequest::ServerGone:
      server_->Stop();
      break;
  }
  EXPECT_EQ(program_->WaitForExit(), 0);
  const std::vector<TestContact> saved = DecodeDataFile(program_->DataFile().value_or(""));
  const TestContact zoe = {"Zoe", "Lyon", "Rue 1", "0123"};
  EXPECT_EQ(saved, (std::vector<TestContact>{kAbel, zoe}));
}

INSTANTIATE_TEST_SUITE_P(Requests, WindowQuit,
                         ::testing::Values(QuitRequest::CloseWindow, QuitRequest::Sigterm,
                                           QuitRequest::Sighup, QuitRequest::ServerGone),
                         [](const ::testing::TestParamInfo<QuitRequest>& info) {
                           return NameOf(info.param);
                         });

// ---- The picture ----

struct ScaleCase {
  Screen screen;
  int scale;
};

void PrintTo(const ScaleCase& scale_case, std::ostream* out) {
  *out << scale_case.screen.width_px << "x" << scale_case.screen.height_px << " screen, scale "
       << scale_case.scale;
}

class WindowScale : public Window, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(WindowScale, ShowsTheFramebufferExactlyAtTheLargestWholeScaleThatFits) {
  const int scale = GetParam().scale;
  StartServer(GetParam().screen);
  StartProgramAtMainMenu();
  // The entry form with a name half typed: frame, labels and echoed cells.
  ASSERT_TRUE(program_->Type("1Zoë"));
  ASSERT_TRUE(program_->WaitForKeyWait(5));
  const std::optional<RgbImage> shown = GrabWindow();
  const std::optional<RgbImage> frame = ReadPng(program_->ScreenshotPath(5));
  ASSERT_TRUE(shown.has_value() && frame.has_value());
  EXPECT_EQ(SizeComplaint(*shown, 640 * scale, 480 * scale), "");
  EXPECT_EQ(DifferenceFromScaled(*shown, *frame, scale), "") << program_->ScreenshotPath(5);

  // The same keys without a window give the same framebuffer.
  RunOptions headless;
  headless.keys = "1Zo\x89";
  headless.data_file = Record(kAbel);
  headless.screenshots = true;
  const RunResult run = RunPeoplex(headless);
  const std::optional<RgbImage> headless_frame = ReadPng(run.screenshots_dir + "/0005.png");
  ASSERT_TRUE(headless_frame.has_value()) << run.screenshots_dir;
  EXPECT_EQ(DifferenceFromScaled(*headless_frame, *frame, 1), "") << run.screenshots_dir;

  ASSERT_TRUE(program_->Keys({"ctrl+Pause"}));
  EXPECT_EQ(program_->WaitForExit(), 255);
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowScale,
                         ::testing::Values(ScaleCase{{1024, 768}, 1}, ScaleCase{{1920, 1080}, 2}),
                         [](const ::testing::TestParamInfo<ScaleCase>& info) {
                           return std::to_string(info.param.screen.width_px) + "x" +
                                  std::to_string(info.param.screen.height_px);
                         });

struct ResizeCase {
  int width_px;
  int height_px;
  PictureRectangle picture;
};

void PrintTo(const ResizeCase& resize, std::ostream* out) {
  *out << resize.width_px << "x" << resize.height_px << " window";
}

class WindowResize : public Window, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(WindowResize, KeepsFourByThreeWithBlackBarsAndTheProgramSeesNoChange) {
  const ResizeCase& resize = GetParam();
  StartServer({1920, 1080});
  StartProgramAtMainMenu();
  const std::optional<RgbImage> menu = ReadPng(program_->ScreenshotPath(1));
  ASSERT_TRUE(menu.has_value());
  ASSERT_TRUE(server_->Xdotool({"windowsize", std::to_string(program_->Window()),
                                std::to_string(resize.width_px), std::to_string(resize.height_px)}));
  EXPECT_EQ(AwaitPicture([&](const RgbImage& shown) {
              const std::string size = SizeComplaint(shown, resize.width_px, resize.height_px);
              return size.empty() ? DifferenceFromFitted(shown, *menu, resize.picture) : size;
            }),
            "");
  // The program goes on with the same 640 x 480 screen and the same keys.
  ASSERT_TRUE(program_->Type("x"));
  ASSERT_TRUE(program_->WaitForKeyWait(2));
  const std::optional<RgbImage> after = ReadPng(program_->ScreenshotPath(2));
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(DifferenceFromScaled(*after, *menu, 1), "");
  ASSERT_TRUE(program_->Keys({"ctrl+Pause"}));
  EXPECT_EQ(program_->WaitForExit(), 255);
  EXPECT_EQ(program_->KeysRead(), std::vector<int>{'x'});
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, WindowResize,
    ::testing::Values(ResizeCase{1000, 600, {100, 0, 800, 600}},    // wide: bars left and right
                      ResizeCase{700, 800, {0, 137, 700, 525}},     // tall: bars above and below
                      ResizeCase{1600, 1000, {133, 0, 1333, 1000}}  // not a whole scale
                      ),
    [](const ::testing::TestParamInfo<ResizeCase>& info) {
      return std::to_string(info.param.width_px) + "x" + std::to_string(info.param.height_px);
    });

TEST_F(Window, AltEnterTogglesFullscreenAndBackWithoutAKey) {
  StartServer({1920, 1080}, WindowManager::Openbox);
  StartProgramAtMainMenu();
  const std::optional<RgbImage> menu = ReadPng(program_->ScreenshotPath(1));
  ASSERT_TRUE(menu.has_value());
  ASSERT_TRUE(program_->Keys({"alt+Return"}));
  EXPECT_EQ(AwaitPicture([&](const RgbImage& shown) {
              if (!server_->Fullscreen(program_->Window())) return std::string("not fullscreen");
              const std::string size = SizeComplaint(shown, 1920, 1080);
              return size.empty() ? DifferenceFromFitted(shown, *menu, {240, 0, 1440, 1080}) : size;
            }),
            "");
  ASSERT_TRUE(program_->Keys({"alt+Return"}));
  EXPECT_EQ(AwaitPicture([&](const RgbImage& shown) {
              if (server_->Fullscreen(program_->Window())) return std::string("still fullscreen");
              return DifferenceFromScaled(shown, *menu, 2);
            }),
            "");
  ASSERT_TRUE(program_->Type("x"));
  ASSERT_TRUE(program_->Keys({"ctrl+Pause"}));
  EXPECT_EQ(program_->WaitForExit(), 255);
  EXPECT_EQ(program_->KeysRead(), std::vector<int>{'x'});
}

// ---- Resources and failure ----

// CPU time the process has used so far (user and system), in clock ticks.
long CpuTicks(pid_t pid) {
  const std::string line = ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
  // The fields after the command name, which is in parentheses and may hold spaces.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  long user = 0;
  long system = 0;
  for (int number = 3; fields >> field; ++number) {
    if (number == 14) user = std::stol(field);
    if (number == 15) {
      system = std::stol(field);
      break;
    }
  }
  return user + system;
}

TEST_F(Window, WaitingAtTheMainMenuCostsAlmostNoCpuAndAKeyStillGetsThrough) {
  StartServer({1024, 768});
  StartProgramAtMainMenu();
  const long before = CpuTicks(program_->Pid());
  std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
  const long used_ticks = CpuTicks(program_->Pid()) - before;
  // Under 1% of one core over the wait.
  EXPECT_LT(used_ticks * 100, kIdleSeconds * sysconf(_SC_CLK_TCK)) << used_ticks << " ticks";
  // The key wakes the program, which shows the entry form before it waits again.
  ASSERT_TRUE(program_->Type("1"));
  ASSERT_TRUE(program_->WaitForKeyWait(2));
  const std::optional<RgbImage> shown = GrabWindow();
  const std::optional<RgbImage> form = ReadPng(program_->ScreenshotPath(2));
  ASSERT_TRUE(shown.has_value() && form.has_value());
  EXPECT_EQ(DifferenceFromScaled(*shown, *form, 1), "");
  ASSERT_TRUE(program_->Keys({"ctrl+Pause"}));
  EXPECT_EQ(program_->WaitForExit(), 255);
}

// Context switches of all the process's threads so far: each wake-up from a sleep counts one.
long ContextSwitches(pid_t pid) {
  long switches = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks)) {
    for (const std::string& line : SplitLines(ReadFileBytes(task.path() / "status"))) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
          line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
        switches += std::stol(line.substr(line.find(':') + 1));
      }
    }
  }
  return switches;
}

// The key wait sleeps until the display or a signal has something for it: no timer wakes it. A
// wait in slices of 100 ms would wake some 30 times here.
TEST_F(Window, AnIdleWindowDoesNotWakeUpWhileItWaitsForAKey) {
  StartServer({1024, 768});
  StartProgramAtMainMenu();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const long before = ContextSwitches(program_->Pid());
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_LE(ContextSwitches(program_->Pid()) - before, 1);
  // A signal still ends the wait at once: Ctrl-Break by SIGINT.
  ASSERT_EQ(kill(program_->Pid(), SIGINT), 0);
  EXPECT_EQ(program_->WaitForExit(), 255);
}

TEST(WindowWithoutDisplay, TakesTheGraphicsFailurePath) {
  WindowProgram program(nullptr, std::nullopt);
  ASSERT_EQ(program.Failure(), "");
  EXPECT_EQ(program.WaitForExit(), 1);
  EXPECT_EQ(program.Out(),
            "Graphics initialization error !!!\r\nProgram terminated !!!\r\n"
            "BGI Error: Graphics not initialized (use InitGraph)\r\n");
  EXPECT_FALSE(program.DataFile().has_value());
}

}  // namespace

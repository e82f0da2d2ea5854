// The window's size on a desktop with a panel and a window manager that frames it: the largest
// whole scale at which the window and its frame fit the screen less the panel, whatever the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/background_process.h"
#include "tests/support/window_program.h"
#include "tests/support/x_server.h"

namespace {

using xtest::BackgroundProcess;
using xtest::ProcessLaunch;
using xtest::WindowManager;
using xtest::WindowProgram;
using xtest::XServer;

constexpr int kPanelHeightPx = 30;

struct DesktopCase {
  int width_px;
  int height_px;
  int window_width_px;  // the window's inside
  int window_height_px;
};

class WindowFitDesktop : public ::testing::TestWithParam<DesktopCase> {};

TEST_P(WindowFitDesktop, TheWindowAndItsFrameFitBesideThePanel) {
  const DesktopCase& desktop = GetParam();
  XServer server(desktop.width_px, desktop.height_px, WindowManager::Openbox);
  ASSERT_EQ(server.Failure(), "");
  BackgroundProcess panel;
  ProcessLaunch launch;
  launch.argv = {"/usr/bin/python3", PEOPLEX_SOURCE_DIR "/tests/support/x_client.py", "panel",
                 std::to_string(kPanelHeightPx)};
  launch.environment = server.ClientEnvironment();
  ASSERT_TRUE(panel.Start(launch)) << panel.Failure();
  // The window manager has taken the panel's strip out of the work area when it says so.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    const std::optional<std::string> area = server.Client({"root-property", "_NET_WORKAREA"});
    if (area.has_value() &&
        area->find(std::to_string(desktop.height_px - kPanelHeightPx)) != std::string::npos)
      break;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the work area never left the panel out";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  WindowProgram program(&server, std::nullopt);
  ASSERT_EQ(program.Failure(), "");
  const unsigned long window = program.Window();
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(program.WaitForKeyWait(1));
  std::optional<xtest::WindowGeometry> geometry;
  // A window found too large is made smaller right after it shows.
  for (int tries = 0; tries < 50; ++tries) {
    geometry = server.Geometry(window);
    if (geometry.has_value() && geometry->width_px == desktop.window_width_px) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(geometry.has_value());
  EXPECT_EQ(geometry->width_px, desktop.window_width_px);
  EXPECT_EQ(geometry->height_px, desktop.window_height_px);
  std::printf("%dx%d screen, %d-pixel panel: the window is %dx%d at (%d, %d)\n", desktop.width_px,
              desktop.height_px, kPanelHeightPx, geometry->width_px, geometry->height_px, geometry->x,
              geometry->y);
  EXPECT_GE(geometry->y, 0);
  EXPECT_LE(geometry->y + geometry->height_px, desktop.height_px - kPanelHeightPx);
  // Past the first start's notice, then Quit.
  ASSERT_TRUE(program.Keys({"Return"}));
  ASSERT_TRUE(program.Type("9y"));
  EXPECT_EQ(program.WaitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowFitDesktop,
                         ::testing::Values(DesktopCase{1280, 1024, 640, 480},
                                           DesktopCase{1920, 1080, 1280, 960},
                                           DesktopCase{1024, 768, 640, 480}),
                         [](const ::testing::TestParamInfo<DesktopCase>& info) {
                           return std::to_string(info.param.width_px) + "x" +
                                  std::to_string(info.param.height_px);
                         });

}  // namespace

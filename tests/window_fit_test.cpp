// The scale the window opens at: the largest whole number at which the 640 x 480 picture and the
// frame the desktop draws around it fit the screen less its panels, and never less than 1.
#include <gtest/gtest.h>

#include "platform/window/scaler.h"

namespace {

TEST(WindowFit, TheWindowAndItsFrameFitTheUsableArea) {
  struct Case {
    const char* what;
    int usable_width_px;
    int usable_height_px;
    int frame_width_px;
    int frame_height_px;
    int scale;
  };
  const Case cases[] = {
      {"1024 x 768, no frame", 1024, 768, 0, 0, 1},
      {"1920 x 1080, no frame", 1920, 1080, 0, 0, 2},
      {"1280 x 1024, no frame", 1280, 1024, 0, 0, 2},
      {"1280 x 1024 with a 30-pixel panel and a framed window", 1280, 994, 4, 28, 1},
      {"1280 x 1024 exactly room for the frame's height", 1280, 994, 0, 34, 2},
      {"1280 x 1024 one pixel short", 1280, 994, 0, 35, 1},
      {"1920 x 1080 with a panel and a frame", 1920, 1040, 4, 28, 2},
      {"2560 x 1440 with a panel and a frame", 2560, 1400, 4, 30, 2},
      {"3840 x 2160 with a panel and a frame", 3840, 2120, 4, 30, 4},
      {"a screen smaller than the picture", 600, 400, 4, 28, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScaleThatFits(c.usable_width_px, c.usable_height_px, c.frame_width_px, c.frame_height_px),
              c.scale)
        << c.what;
}

}  // namespace

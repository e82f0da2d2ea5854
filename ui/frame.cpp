// The screen frame every screen starts from, the main menu, and the plain wait for Enter.
// Drawing only: no keys are read here except by WaitForEnter, and nothing is checked.
#include "ui/frame.h"

#include <cstdint>

#include "platform/display/graphics.h"
#include "platform/input/console.h"
#include "ui/screen_style.h"
#include "ui/text_style.h"

namespace {

constexpr int kMenuLeftPx = 200;

struct MenuLine {
  int y_px;
  const char* text;
};

// y 360 stays empty: the gap sets Quit apart from the working choices.
constexpr MenuLine kMenuLines[] = {
    {150, "1.....Add data"},           {180, "2.....Search name"}, {210, "3.....Search address"},
    {240, "4.....Search tel. number"}, {270, "5.....Edit data"},   {300, "6.....List data"},
    {330, "7.....Print data"},         {390, "9.....Quit"},
};

}  // namespace

void DrawFrame() {
  ClearScreen();
  SetDrawColor(kWarningColour);
  DrawRectangle(0, 479, 639, 0);
  DrawLine(0, 60, 639, 60);
  DrawStyledText(kCentreXPx, 15, "Peoplex v2.0", kTitleStyle);
  DrawStyledText(kCentreXPx, 43, "A directory of people, their addresses and numbers", kSubtitleStyle);
  UseTextStyle(kFrameLeftStyle);
}

void DrawMainMenu() {
  DrawFrame();
  for (const MenuLine& line : kMenuLines) DrawStyledText(kMenuLeftPx, line.y_px, line.text, kMainMenuStyle);
}

void WaitForEnter() {
  uint8_t discarded[kLineInputMaxChars];
  ReadLine(discarded, kLineInputMaxChars);
}

// The screen frame every screen starts from, the main menu, and the plain wait for Enter.
// Drawing only: no keys are read here except by WaitForEnter, and nothing is checked.
#include "ui/frame.h"

#include <cstdint>

#include "platform/input/console.h"
#include "platform/display/graphics.h"
#include "ui/screen_style.h"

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
  SelectFont(FontId::Triplex, 4);
  SetTextAlignment(Horizontal::Centre, Vertical::Centre);
  SetDrawColor(kWarningColour);
  DrawText(kCentreXPx, 15, "Peoplex v2.0");
  SelectFont(FontId::Triplex, 1);
  SetDrawColor(kInputColour);
  DrawText(kCentreXPx, 43, "A directory of people, their addresses and numbers");
  // Screens that write without choosing a style inherit this one.
  SelectFont(FontId::Small, 5);
  SetTextAlignment(Horizontal::Right, Vertical::Centre);
}

void DrawMainMenu() {
  DrawFrame();
  SetDrawColor(kDataColour);
  SetTextAlignment(Horizontal::Left, Vertical::Bottom);
  SelectFont(FontId::Triplex, 3);
  for (const MenuLine& line : kMenuLines) DrawText(kMenuLeftPx, line.y_px, line.text);
}

void DrawBottomLine(std::string_view text, BottomLine placement) {
  const bool list = placement == BottomLine::List;
  SelectFont(FontId::Triplex, list ? 1 : 2);
  SetTextAlignment(Horizontal::Centre, Vertical::Centre);
  SetDrawColor(kWarningColour);
  DrawText(kCentreXPx, list ? 462 : 460, text);
}

void WaitForEnter() {
  uint8_t discarded[kLineInputMaxChars];
  ReadLine(discarded, kLineInputMaxChars);
}

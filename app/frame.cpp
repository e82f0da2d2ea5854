// The screen frame every screen starts from, the main menu, and the plain wait for Enter.
// Drawing only: no keys are read here except by WaitForEnter, and nothing is checked.
#include "app/frame.h"

#include <cstdint>

#include "platform/console.h"
#include "platform/graphics.h"

namespace {

constexpr int kCentreXPx = 320;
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
  SetDrawColor(12);
  DrawRectangle(0, 479, 639, 0);
  DrawLine(0, 60, 639, 60);
  SelectFont(FontId::Triplex, 4);
  SetTextAlignment(Horizontal::Centre, Vertical::Centre);
  SetDrawColor(12);
  DrawText(kCentreXPx, 15, "Peoplex v2.0");
  SelectFont(FontId::Triplex, 1);
  SetDrawColor(14);
  DrawText(kCentreXPx, 43, "A directory of people, their addresses and numbers");
  // Screens that write without choosing a style inherit this one.
  SelectFont(FontId::Small, 5);
  SetTextAlignment(Horizontal::Right, Vertical::Centre);
}

void DrawMainMenu() {
  DrawFrame();
  SetDrawColor(10);
  SetTextAlignment(Horizontal::Left, Vertical::Bottom);
  SelectFont(FontId::Triplex, 3);
  for (const MenuLine& line : kMenuLines) DrawText(kMenuLeftPx, line.y_px, line.text);
}

void WaitForEnter() {
  uint8_t discarded[kLineInputMaxChars];
  ReadLine(discarded, kLineInputMaxChars);
}

// The trace lines of the screen parts every screen shares: the frame, the main menu and the bottom
// lines that wait for Enter, written once for all the end-to-end tests.
#pragma once

#include <string>
#include <vector>

#include "tests/support/data_records.h"
#include "tests/support/trace_lines.h"

// The frame's title, the fourth of its five lines.
inline const std::string kFrameTitle = CentredLine(15, kWarningColour, 4, "Peoplex v2.0");
inline const std::string kFrameSubtitle = "A directory of people, their addresses and numbers";
// The frame: cleared screen, border, title band, title and subtitle.
std::vector<std::string> FrameLines();
// The five lines of the first frame in the trace, as drawn there.
std::vector<std::string> Frame(const std::vector<std::string>& trace);

// The main menu's choices from top to bottom, with their heights.
struct MenuChoice {
  int y;
  const char* text;
};
inline constexpr MenuChoice kMainMenuChoices[] = {
    {150, "1.....Add data"},           {180, "2.....Search name"}, {210, "3.....Search address"},
    {240, "4.....Search tel. number"}, {270, "5.....Edit data"},   {300, "6.....List data"},
    {330, "7.....Print data"},         {390, "9.....Quit"},
};
inline const std::string kMainMenuFirstLine = TextLine(200, 150, kMenuChoice, "1.....Add data");
// The frame, then the main menu's choices.
std::vector<std::string> MainMenuLines();

// The entry forms: the input colour switched on before the first field, a field typed from column
// 34 of row `row`, and the black that hides what is typed after the last one.
inline const std::string kInputColourLine = TextColourLine(kInputColour);
std::string FieldLine(int row, std::string_view typed);
inline const std::string kNoInputColourLine = TextColourLine(kNoInputColour);

// A contact's fields as the searches and the edit screen draw them in a row at height `y`: name,
// city, address, number (the listing has an order of its own).
std::vector<std::string> ContactRowFields(int y, const TestContact& contact);
// The red line under a result or listing row at height `y`.
std::string RowUnderline(int y);

// The bottom line of a screen that waits for Enter before the main menu.
inline const std::string kReturnLine =
    CentredLine(460, kWarningColour, 2, "Press ENTER to return to main menu !");
// The listing's bottom lines, lower and smaller.
inline const std::string kListReturnLine =
    CentredLine(462, kWarningColour, 1, "Press ENTER to return to main menu !");
inline const std::string kListContinueLine = CentredLine(462, kWarningColour, 1, "Press ENTER to continue !");
// The warning of a printer that refuses, on the screen where the printout was asked for.
inline const std::string kPrinterNotReadyLine =
    CentredLine(200, kWarningColour, 3, "Printer is not ready !!!");

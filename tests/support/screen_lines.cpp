// The frame's and the main menu's trace lines, and the frame found in a trace.
#include "tests/support/screen_lines.h"

#include <gtest/gtest.h>

#include <cstddef>

// Builds the trace lines that the shared screen parts should leave, for tests to compare with a
// run. Frame works the other way and cuts the drawn frame out of a trace, while MainMenuLines
// extends FrameLines with a line for each menu choice.
std::vector<std::string> FrameLines() {
  return {
      "clear",
      "rect 0 479 639 0 12",
      "line 0 60 639 60 12",
      kFrameTitle,
      CentredLine(43, kInputColour, 1, kFrameSubtitle),
  };
}

std::vector<std::string> Frame(const std::vector<std::string>& trace) {
  // A title at index i gives lines i - 3 to i + 1, so index 3 returns 0 to 4. The loop bounds keep
  // both ends inside the trace, even an empty one.
  for (size_t i = 3; i + 1 < trace.size(); ++i) {
    if (trace[i] == kFrameTitle)
      return {trace.begin() + static_cast<std::ptrdiff_t>(i) - 3,
              trace.begin() + static_cast<std::ptrdiff_t>(i) + 2};
  }
  ADD_FAILURE() << "no frame in the trace";
  return {};
}

std::string FieldLine(int row, std::string_view typed) { return ReadLineLine(34, row, kInputColour, typed); }

std::vector<std::string> ContactRowFields(int y, const TestContact& contact) {
  return {TextLine(5, y, kRowField, contact.name), TextLine(185, y, kRowField, contact.city),
          TextLine(325, y, kRowField, contact.address), TextLine(530, y, kRowField, contact.tel)};
}

std::string RowUnderline(int y) {
  return "line 0 " + std::to_string(y + 5) + " 639 " + std::to_string(y + 5) + " " +
         std::to_string(kWarningColour);
}

std::vector<std::string> MainMenuLines() {
  std::vector<std::string> lines = FrameLines();
  for (const MenuChoice& choice : kMainMenuChoices)
    lines.push_back(TextLine(200, choice.y, kMenuChoice, choice.text));
  return lines;
}

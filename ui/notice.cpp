// The notices and the bottom lines, each a few centred texts in fixed looks. No keys are read
// here and nothing is cleared: a notice is drawn over what the screen already shows.
#include "ui/notice.h"

#include "ui/screen_style.h"
#include "ui/text_style.h"

namespace {

constexpr TextStyle kWarningStyle{FontId::Triplex, 2, Horizontal::Centre, Vertical::Centre, kWarningColour};
constexpr TextStyle kLargeWarningStyle{FontId::Triplex, 3, Horizontal::Centre, Vertical::Centre,
                                       kWarningColour};
constexpr TextStyle kListBottomStyle{FontId::Triplex, 1, Horizontal::Centre, Vertical::Centre,
                                     kWarningColour};

constexpr int kNotFoundQueryY = 200;
constexpr int kNotFoundVerdictY = 250;

constexpr std::string_view kReturnToMainMenu = "Press ENTER to return to main menu !";

struct BottomLineLook {
  std::string_view text;
  int y_px;
  TextStyle style;
};

// In the order of BottomLine.
constexpr BottomLineLook kBottomLines[] = {
    {kReturnToMainMenu, 460, kWarningStyle},
    {"Press ENTER for print menu !", 460, kWarningStyle},
    {"Press ENTER to end the program !", 460, kWarningStyle},
    {"Press ENTER to continue !", 462, kListBottomStyle},
    {kReturnToMainMenu, 462, kListBottomStyle},
};

}  // namespace

void DrawNotice(std::initializer_list<NoticeLine> told, std::initializer_list<NoticeLine> warned,
                NoticeSize size) {
  const bool large = size == NoticeSize::Large;
  for (const NoticeLine& line : told) {
    DrawStyledText(kCentreXPx, line.y_px, line.text, large ? kLargePromptStyle : kPromptStyle);
  }
  for (const NoticeLine& line : warned) {
    DrawStyledText(kCentreXPx, line.y_px, line.text, large ? kLargeWarningStyle : kWarningStyle);
  }
}

void DrawNotFound(std::string_view query, std::string_view verdict, NoticeSize size) {
  DrawNotice({{kNotFoundQueryY, query}}, {{kNotFoundVerdictY, verdict}}, size);
}

void DrawBottomLine(BottomLine line) {
  const BottomLineLook& look = kBottomLines[static_cast<int>(line)];
  DrawStyledText(kCentreXPx, look.y_px, look.text, look.style);
}

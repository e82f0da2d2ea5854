// The look of a text on the screen (font and size, alignment, colour) as one value, the looks the
// screens use, and the one call that draws a text in a given look. Built on the graphics library's
// stateful calls: the look stays in force after the text, as those calls leave it.
#pragma once

#include <string_view>

#include "platform/display/graphics.h"
#include "ui/screen_style.h"

struct TextStyle {
  FontId font;
  int size;
  Horizontal horizontal;
  Vertical vertical;
  int colour;
};

// The title band: the program's name, and the subtitle under it.
constexpr TextStyle kTitleStyle{FontId::Triplex, 4, Horizontal::Centre, Vertical::Centre, kWarningColour};
constexpr TextStyle kSubtitleStyle{FontId::Triplex, 1, Horizontal::Centre, Vertical::Centre, kInputColour};
// What the frame leaves in force; the searches' "Moment..." line stands in it, ending at its x.
constexpr TextStyle kFrameLeftStyle{FontId::Small, 5, Horizontal::Right, Vertical::Centre, kInputColour};
// The lines of the main menu, from their left end.
constexpr TextStyle kMainMenuStyle{FontId::Triplex, 3, Horizontal::Left, Vertical::Bottom, kDataColour};
// Prompts and menus, centred: the labels beside typed fields and the change menu (small), the
// print menu, the Quit question and the notices (normal), the searches' first question (large).
constexpr TextStyle kSmallPromptStyle{FontId::Triplex, 1, Horizontal::Centre, Vertical::Centre, kDataColour};
constexpr TextStyle kPromptStyle{FontId::Triplex, 2, Horizontal::Centre, Vertical::Centre, kDataColour};
constexpr TextStyle kLargePromptStyle{FontId::Triplex, 3, Horizontal::Centre, Vertical::Centre, kDataColour};
// The four texts of a contact row, from their lower left corner.
constexpr TextStyle kContactRowStyle{FontId::Small, 4, Horizontal::Left, Vertical::Bottom, kDataColour};

// Puts the look in force for what follows; lines and outlines drawn next take its colour.
void UseTextStyle(const TextStyle& style);
// Draws `text` at (x, y) in `style`, which stays in force afterwards.
void DrawStyledText(int x, int y, std::string_view text, const TextStyle& style);

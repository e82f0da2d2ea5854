// The one way the screens draw a text: its whole look first, then the text. Every setting is
// made each time, so no text depends on what an earlier one left in force.
#include "ui/text_style.h"

void UseTextStyle(const TextStyle& style) {
  SelectFont(style.font, style.size);
  SetTextAlignment(style.horizontal, style.vertical);
  SetDrawColor(style.colour);
}

void DrawStyledText(int x, int y, std::string_view text, const TextStyle& style) {
  UseTextStyle(style);
  DrawText(x, y, text);
}

// The shared pieces of the contact screens: the query texts, the wait that leaves its key pending,
// and the table rows. It owns no screen of its own and never takes a key from the keyboard.
#include "ui/forms.h"

#include <cassert>

#include "platform/display/graphics.h"
#include "platform/input/console.h"
#include "ui/frame.h"
#include "ui/screen_style.h"
#include "ui/text_style.h"

BoundedText<28> NameQuery;
BoundedText<22> CityQuery;
BoundedText<35> AddressQuery;
BoundedText<15> TelQuery;

namespace {

// x of the left end of each text of a row.
struct ColumnsX {
  int name_x;
  int city_x;
  int address_x;
  int tel_x;
};

constexpr ColumnsX kResultColumns{5, 185, 325, 530};
constexpr ColumnsX kListColumns{5, 409, 185, 549};

constexpr int kRowPitchPx = 15;
constexpr int kRowTopPx = 60;
constexpr int kUnderlineBelowPx = 5;
constexpr int kSelectedTextY = 80;
constexpr int kSelectedUnderlineY = 87;

// The four texts of one contact on one line, from left to right as the layout places them.
void DrawContactFields(const Contact& contact, int y, RowLayout layout) {
  if (layout == RowLayout::List) {
    DrawStyledText(kListColumns.name_x, y, contact.Name.View(), kContactRowStyle);
    DrawStyledText(kListColumns.address_x, y, contact.Address.View(), kContactRowStyle);
    DrawStyledText(kListColumns.city_x, y, contact.City.View(), kContactRowStyle);
    DrawStyledText(kListColumns.tel_x, y, contact.Tel.View(), kContactRowStyle);
    return;
  }
  DrawStyledText(kResultColumns.name_x, y, contact.Name.View(), kContactRowStyle);
  DrawStyledText(kResultColumns.city_x, y, contact.City.View(), kContactRowStyle);
  DrawStyledText(kResultColumns.address_x, y, contact.Address.View(), kContactRowStyle);
  DrawStyledText(kResultColumns.tel_x, y, contact.Tel.View(), kContactRowStyle);
}

}  // namespace

void WaitForKey() { AwaitKey(); }

void DrawContactRow(int k, const Contact& contact, RowLayout layout) {
  // Rows past the bottom of the screen are drawn all the same; the drawing clips them.
  assert(k >= 1 && "rows are counted from 1");
  const int text_y = kRowPitchPx * k + kRowTopPx;
  DrawContactFields(contact, text_y, layout);
  SetDrawColor(kWarningColour);
  DrawLine(0, text_y + kUnderlineBelowPx, 639, text_y + kUnderlineBelowPx);
}

void DrawSelectedContact(int p) {
  DrawFrame();
  DrawContactFields(ContactAt(ContactTable, p), kSelectedTextY, RowLayout::Result);
  // The underline leaves font 1 size 1 in force, as the header promises.
  SelectFont(FontId::Triplex, 1);
  SetDrawColor(kWarningColour);
  DrawLine(0, kSelectedUnderlineY, 639, kSelectedUnderlineY);
}

// Main menu key "6": sorts the table by name and lists every contact, 26 rows to a page, address
// before city. The sort is left in effect; nothing is saved here.
#include "screens/list_screen.h"

#include "platform/display/graphics.h"
#include "store/contact_table.h"
#include "ui/forms.h"
#include "ui/frame.h"
#include "ui/screen_style.h"

int16_t Row = 0;

namespace {

constexpr int kRowsPerPage = 26;

void DrawListPage() {
  DrawFrame();
  SelectFont(FontId::Small, 4);
  SetTextAlignment(Horizontal::Left, Vertical::Bottom);
  SetDrawColor(kDataColour);
}

}  // namespace

void ListScreen() {
  Row = 0;
  SortByName();
  DrawListPage();
  for (int i = 1; i <= Count; ++i) {
    Row += 1;
    DrawContactRow(Row, ContactAt(ContactTable, i), RowLayout::List);
    if (Row == kRowsPerPage) {
      DrawBottomLine("Press ENTER to continue !", BottomLine::List);
      Row = 0;
      WaitForEnter();
      DrawListPage();
    }
  }
  DrawBottomLine("Press ENTER to return to main menu !", BottomLine::List);
  WaitForEnter();
  DrawMainMenu();
}

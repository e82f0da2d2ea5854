// Main menu key "6": sorts the table by name and lists every contact, 26 rows to a page, address
// before city. The sort is left in effect; nothing is saved here.
#include "screens/list_screen.h"

#include "app/forms.h"
#include "app/frame.h"
#include "platform/graphics.h"
#include "store/contact_table.h"

int16_t Row = 0;

namespace {

constexpr int kRowsPerPage = 26;

void DrawListPage() {
  DrawFrame();
  SelectFont(FontId::Small, 4);
  SetTextAlignment(Horizontal::Left, Vertical::Bottom);
  SetDrawColor(10);
}

}  // namespace

void ListScreen() {
  Row = 0;
  SortByName();
  DrawListPage();
  for (int i = 1; i <= Count; ++i) {
    Row += 1;
    DrawContactRow(Row, ContactTable, i, RowLayout::List);
    if (Row == kRowsPerPage) {
      // No colour is chosen: the line takes the red the row's underline left in force.
      SelectFont(FontId::Triplex, 1);
      SetTextAlignment(Horizontal::Centre, Vertical::Centre);
      DrawText(320, 462, "Press ENTER to continue !");
      Row = 0;
      WaitForEnter();
      DrawListPage();
    }
  }
  SetTextAlignment(Horizontal::Centre, Vertical::Centre);
  SelectFont(FontId::Triplex, 1);
  SetDrawColor(12);
  DrawText(320, 462, "Press ENTER to return to main menu !");
  WaitForEnter();
  DrawMainMenu();
}

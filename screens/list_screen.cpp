// Main menu key "6": sorts the table by name and lists every contact, 26 rows to a page, address
// before city. The sort is left in effect; nothing is saved here.
#include "screens/list_screen.h"

#include "store/contact_table.h"
#include "ui/forms.h"
#include "ui/frame.h"
#include "ui/notice.h"

int16_t Row = 0;

namespace {

constexpr int kRowsPerPage = 26;

// A page is the frame alone; each row brings its own style.
void DrawListPage() { DrawFrame(); }

}  // namespace

void ListScreen() {
  Row = 0;
  SortByName();
  DrawListPage();
  for (int i = 1; i <= Count; ++i) {
    Row += 1;
    DrawContactRow(Row, ContactAt(ContactTable, i), RowLayout::List);
    if (Row == kRowsPerPage) {
      DrawBottomLine(BottomLine::ListContinues);
      Row = 0;
      WaitForEnter();
      DrawListPage();
    }
  }
  DrawBottomLine(BottomLine::ListEnds);
  WaitForEnter();
  DrawMainMenu();
}

// Main menu key "1": the entry form that appends one contact and types its four fields straight
// into the table. It does not sort and does not save, except through the removal of a duplicate.
#include "screens/add_screen.h"

#include "platform/input/console.h"
#include "store/contact_table.h"
#include "store/data_file.h"
#include "ui/forms.h"
#include "ui/frame.h"
#include "ui/notice.h"
#include "ui/screen_style.h"
#include "ui/text_style.h"

namespace {

// True while the form types a new contact into position Count.
bool FormOpen = false;

// The table never grows past its capacity; a full table gets this notice and keeps every contact.
void ShowDirectoryFull() {
  DrawFrame();
  DrawNotice({}, {{200, "The directory is full !"}});
  DrawBottomLine(BottomLine::ReturnToMainMenu);
  WaitForEnter();
  DrawMainMenu();
}

// Only the first contact in table order that equals the new one goes; the older copy is removed
// and the new one stays, wherever the sort inside the removal puts it.
void RemoveFirstDuplicateOf(int p) {
  for (int i = 1; i <= p; ++i) {
    if (i == p || !Equal(i, p)) continue;
    DrawFrame();
    DrawNotice({{200, "Person with such an address already exists !"}});
    DeleteContact(i);
    DrawBottomLine(BottomLine::ReturnToMainMenu);
    WaitForEnter();
    return;
  }
}

}  // namespace

void AddContactScreen() {
  if (Count >= kMaxContacts) {
    ShowDirectoryFull();
    return;
  }
  DrawFrame();
  Count += 1;
  const int p = Count;
  // While the fields are typed a quit request drops this unfinished contact again.
  FormOpen = true;
  SetTextColor(kInputColour);
  DrawStyledText(120, 209, "Surname & name : ", kSmallPromptStyle);
  ReadField(34, 14, ContactTable.Names[p]);
  DrawStyledText(168, 225, "  City :", kSmallPromptStyle);
  ReadField(34, 15, ContactTable.Cities[p]);
  DrawStyledText(154, 241, "  Address :", kSmallPromptStyle);
  ReadField(34, 16, ContactTable.Addresses[p]);
  DrawStyledText(131, 257, "  Tel. number :", kSmallPromptStyle);
  ReadField(34, 17, ContactTable.Tels[p]);
  FormOpen = false;
  SetTextColor(kNoInputColour);
  if (p > 1) RemoveFirstDuplicateOf(p);
  DrawMainMenu();
}

void DropUnfinishedContact() {
  if (!FormOpen) return;
  FormOpen = false;
  Count -= 1;
}

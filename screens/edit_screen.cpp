// The edit screen: a contact chosen by name (and by number among equal names), then the change menu
// that retypes one field straight into the table or deletes the contact after a confirmation.
// Retyping does not re-sort and does not save; only a deletion does both (through DeleteContact).
#include "screens/edit_screen.h"

#include <string_view>

#include "platform/input/console.h"
#include "store/contact_table.h"
#include "store/data_file.h"
#include "ui/forms.h"
#include "ui/frame.h"
#include "ui/notice.h"
#include "ui/program_state.h"
#include "ui/screen_style.h"
#include "ui/text_style.h"

int16_t Matches = 0;
int16_t SelectedPosition = 0;

namespace {

constexpr NoticeLine kChangeMenuLines[] = {
    {130, "What would you like to change ?"},
    {180, "1...Name"},
    {210, "2...City"},
    {240, "3...Address"},
    {270, "4...Tel. number"},
    {300, "5...Delete"},
    {330, "6...Return to main menu"},
};

void ShowNameNotFound() {
  DrawNotFound(NameQuery.View(), "not found !", NoticeSize::Large);
  DrawBottomLine(BottomLine::ReturnToMainMenu);
  WaitForKey();
  DrawMainMenu();
}

// Several contacts carry the name and the number typed matches nobody: nothing may be changed, so
// the screen says so in the style of the search by number and goes back to the main menu.
void ShowNumberNotFound() {
  DrawFrame();
  DrawNotFound(TelQuery.View(), "No such number !");
  DrawBottomLine(BottomLine::ReturnToMainMenu);
  WaitForEnter();
  DrawMainMenu();
}

// Lists the contacts of the name asked for and sets SelectedPosition. False when there is none to
// act on; the screen has then already gone back to the main menu.
bool ChooseContact() {
  Matches = 0;
  DrawFrame();
  DrawStyledText(kCentreXPx, 100, "Enter surname & name !", kSmallPromptStyle);
  SetTextColor(kInputColour);
  ReadField(34, 14, NameQuery);
  SetTextColor(kNoInputColour);
  DrawFrame();
  for (int position = FirstWithName(NameQuery); position != kNoPosition;
       position = FirstWithName(NameQuery, position + 1)) {
    ++Matches;
    DrawContactRow(Matches, ContactAt(ContactTable, position), RowLayout::Result);
  }
  if (Matches == 0) {
    ShowNameNotFound();
    return false;
  }
  if (Matches == 1) {
    // The single row stays in view; the change menu is drawn under it.
    SelectedPosition = static_cast<int16_t>(FirstWithName(NameQuery));
    return true;
  }
  SetTextColor(kInputColour);
  DrawStyledText(kCentreXPx, 300, "Which one ? (tel. number)", kSmallPromptStyle);
  ReadField(38, 25, TelQuery);
  SetTextColor(kNoInputColour);
  // Any position, not only those listed: the number may belong to a contact of another name.
  const int position = FirstWithTel(TelQuery);
  if (position == kNoPosition) {
    ShowNumberNotFound();
    return false;
  }
  SelectedPosition = static_cast<int16_t>(position);
  DrawSelectedContact(SelectedPosition);
  return true;
}

// Drawn over whatever the screen shows: the single row, or the selected contact.
void DrawChangeMenu() {
  for (const NoticeLine& line : kChangeMenuLines) {
    DrawStyledText(kCentreXPx, line.y_px, line.text, kSmallPromptStyle);
  }
}

void AskForNewText(std::string_view prompt) {
  DrawFrame();
  SetTextColor(kInputColour);
  DrawStyledText(kCentreXPx, 100, prompt, kSmallPromptStyle);
}

// The typed line replaces the field in the table at once, an empty line included.
void RetypeField(uint8_t key) {
  const int p = SelectedPosition;
  switch (key) {
    case '1':
      AskForNewText("Enter NEW Surname & Firstname !");
      ReadField(34, 14, ContactTable.Names[p]);
      break;
    case '2':
      AskForNewText("Enter NEW city !");
      ReadField(34, 14, ContactTable.Cities[p]);
      break;
    case '3':
      AskForNewText("Enter NEW address !");
      ReadField(34, 14, ContactTable.Addresses[p]);
      break;
    default:
      AskForNewText("Enter NEW tel. number !");
      ReadField(34, 14, ContactTable.Tels[p]);
      break;
  }
  SetTextColor(kNoInputColour);
  DrawFrame();
}

// The answer replaces SubKey, so the change menu's loop test applies to it. True when deleted.
bool DeleteAfterConfirmation() {
  DrawFrame();
  DrawStyledText(kCentreXPx, 100, "Are you sure ? (y/n)", kSmallPromptStyle);
  SubKey = ReadKey();
  if (SubKey != 'y' && SubKey != 'Y') return false;
  DeleteContact(SelectedPosition);
  return true;
}

}  // namespace

void EditScreen() {
  if (!ChooseContact()) return;
  // Every key whose code is below that of "5" (Enter, Esc, space, "0", the 0 of a key without a
  // character) brings the menu back; every key above it ends the screen.
  do {
    DrawChangeMenu();
    SubKey = ReadKey();
    if (SubKey >= '1' && SubKey <= '4') RetypeField(SubKey);
    if (SubKey == '5' && DeleteAfterConfirmation()) {
      DrawMainMenu();
      return;
    }
    DrawSelectedContact(SelectedPosition);
  } while (SubKey < '5');
  DrawMainMenu();
}

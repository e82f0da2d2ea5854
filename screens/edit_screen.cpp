// The edit screen: a contact chosen by name (and by number among equal names), then the change menu
// that retypes one field straight into the table or deletes the contact after a confirmation.
// Retyping does not re-sort and does not save; only a deletion does both (through DeleteContact).
#include "screens/edit_screen.h"

#include <string_view>

#include "app/forms.h"
#include "app/frame.h"
#include "app/program_state.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "store/contact_table.h"

int16_t Matches = 0;
int16_t SelectedPosition = 0;

namespace {

constexpr int kNoPosition = 0;

void DrawReturnLine() {
  SelectFont(FontId::Triplex, 2);
  SetTextAlignment(Horizontal::Centre, Vertical::Centre);
  SetDrawColor(12);
  DrawText(320, 460, "Press ENTER to return to main menu !");
}

void ShowNameNotFound() {
  SetDrawColor(10);
  SetTextAlignment(Horizontal::Centre, Vertical::Centre);
  SelectFont(FontId::Triplex, 3);
  DrawText(320, 200, NameQuery.View());
  SetDrawColor(12);
  DrawText(320, 250, "not found !");
  DrawReturnLine();
  WaitForKey();
  DrawMainMenu();
}

// Several contacts carry the name and the number typed matches nobody: nothing may be changed, so
// the screen says so in the style of the search by number and goes back to the main menu.
void ShowNumberNotFound() {
  DrawFrame();
  SelectFont(FontId::Triplex, 2);
  SetDrawColor(10);
  SetTextAlignment(Horizontal::Centre, Vertical::Centre);
  DrawText(320, 200, TelQuery.View());
  SetDrawColor(12);
  DrawText(320, 250, "No such number !");
  DrawReturnLine();
  WaitForEnter();
  DrawMainMenu();
}

int FirstPositionWithName() {
  for (int position = 1; position <= Count; ++position) {
    if (ContactTable.Names[position] == NameQuery) return position;
  }
  return kNoPosition;
}

// Any position, not only those listed: the number may belong to a contact of another name.
int FirstPositionWithTel() {
  for (int position = 1; position <= Count; ++position) {
    if (ContactTable.Tels[position] == TelQuery) return position;
  }
  return kNoPosition;
}

// Lists the contacts of the name asked for and sets SelectedPosition. False when there is none to
// act on; the screen has then already gone back to the main menu.
bool ChooseContact() {
  Matches = 0;
  DrawFrame();
  SetDrawColor(10);
  SelectFont(FontId::Triplex, 1);
  SetTextAlignment(Horizontal::Centre, Vertical::Centre);
  DrawText(320, 100, "Enter surname & name !");
  SetTextColor(14);
  ReadField(34, 14, NameQuery);
  SetTextColor(0);
  DrawFrame();
  for (int position = 1; position <= Count; ++position) {
    if (ContactTable.Names[position] == NameQuery) {
      ++Matches;
      SelectFont(FontId::Small, 4);
      DrawContactRow(Matches, ContactTable, position, RowLayout::Result);
    }
  }
  if (Matches == 0) {
    ShowNameNotFound();
    return false;
  }
  if (Matches == 1) {
    // The single row stays in view; the change menu is drawn under it.
    SelectedPosition = static_cast<int16_t>(FirstPositionWithName());
    return true;
  }
  SetTextColor(14);
  SelectFont(FontId::Triplex, 1);
  SetTextAlignment(Horizontal::Centre, Vertical::Centre);
  SetDrawColor(10);
  DrawText(320, 300, "Which one ? (tel. number)");
  ReadField(38, 25, TelQuery);
  SetTextColor(0);
  const int position = FirstPositionWithTel();
  if (position == kNoPosition) {
    ShowNumberNotFound();
    return false;
  }
  SelectedPosition = static_cast<int16_t>(position);
  DrawSelectedContact(SelectedPosition);
  return true;
}

void DrawChangeMenu() {
  SetDrawColor(10);
  SetTextAlignment(Horizontal::Centre, Vertical::Centre);
  SelectFont(FontId::Triplex, 1);
  DrawText(320, 130, "What would you like to change ?");
  DrawText(320, 180, "1...Name");
  DrawText(320, 210, "2...City");
  DrawText(320, 240, "3...Address");
  DrawText(320, 270, "4...Tel. number");
  DrawText(320, 300, "5...Delete");
  DrawText(320, 330, "6...Return to main menu");
}

void AskForNewText(std::string_view prompt) {
  DrawFrame();
  SetDrawColor(10);
  SetTextAlignment(Horizontal::Centre, Vertical::Centre);
  SelectFont(FontId::Triplex, 1);
  SetTextColor(14);
  DrawText(320, 100, prompt);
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
  SetTextColor(0);
  DrawFrame();
}

// The answer replaces SubKey, so the change menu's loop test applies to it. True when deleted.
bool DeleteAfterConfirmation() {
  DrawFrame();
  SetDrawColor(10);
  SetTextAlignment(Horizontal::Centre, Vertical::Centre);
  SelectFont(FontId::Triplex, 1);
  DrawText(320, 100, "Are you sure ? (y/n)");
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

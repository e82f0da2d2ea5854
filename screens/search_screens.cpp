// Main menu keys "2", "3" and "4": ask for a query, copy every exact match into the result table in
// table order and show one row per match. No prefix, partial or case-blind matching; no sorting.
#include "screens/search_screens.h"

#include "platform/input/console.h"
#include "store/contact_table.h"
#include "ui/forms.h"
#include "ui/frame.h"
#include "ui/notice.h"
#include "ui/screen_style.h"
#include "ui/text_style.h"

int16_t Found = 0;

namespace {

enum class SearchField { Name, Address, Tel };

// Compared where the contact stands: the scan touches each position once and copies only matches.
bool FitsQuery(SearchField field, int position) {
  switch (field) {
    case SearchField::Name:
      return ContactTable.Names[position] == NameQuery;
    case SearchField::Address:
      return ContactTable.Addresses[position] == AddressQuery && ContactTable.Cities[position] == CityQuery;
    case SearchField::Tel:
      return ContactTable.Tels[position] == TelQuery;
  }
  return false;
}

// The "Moment..." line stands in the style the frame leaves (small font, right/centre, yellow), so
// it ends at x 320.
void GatherMatches(SearchField field) {
  Found = 0;
  DrawFrame();
  DrawStyledText(kCentreXPx, 100, "Moment...", kFrameLeftStyle);
  for (int i = 1; i <= Count; ++i) {
    if (!FitsQuery(field, i)) continue;
    Found += 1;
    CopyContact(ContactTable, i, ResultTable, Found);
  }
  DrawFrame();
}

void DrawNothingFound(SearchField field) {
  switch (field) {
    case SearchField::Name:
      DrawNotFound(NameQuery.View(), "Not found !");
      return;
    case SearchField::Address:
      DrawNotice({{200, AddressQuery.View()}, {220, "in"}, {240, CityQuery.View()}},
                 {{270, "No such address !"}});
      return;
    case SearchField::Tel:
      DrawNotFound(TelQuery.View(), "No such number !");
      return;
  }
}

// Every match gets its row, also those below the screen's edge, and the bottom line is drawn after
// them, over any row under it. The key that ends the wait stays pending for the main menu.
void ShowResults(SearchField field) {
  if (Found == 0) DrawNothingFound(field);
  for (int k = 1; k <= Found; ++k) DrawContactRow(k, ContactAt(ResultTable, k), RowLayout::Result);
  DrawBottomLine(BottomLine::ReturnToMainMenu);
  WaitForKey();
  DrawMainMenu();
}

}  // namespace

void SearchByNameScreen() {
  DrawFrame();
  SetTextColor(kInputColour);
  DrawStyledText(kCentreXPx, 100, "Enter surname & name !", kLargePromptStyle);
  ReadField(34, 14, NameQuery);
  SetTextColor(kNoInputColour);
  GatherMatches(SearchField::Name);
  ShowResults(SearchField::Name);
}

// The city is asked first, the street address second; a contact matches only when both are equal.
void SearchByAddressScreen() {
  DrawFrame();
  SetTextColor(kInputColour);
  DrawStyledText(168, 209, "City :", kSmallPromptStyle);
  ReadField(34, 14, CityQuery);
  DrawStyledText(154, 225, "Address :", kSmallPromptStyle);
  ReadField(34, 15, AddressQuery);
  SetTextColor(kNoInputColour);
  GatherMatches(SearchField::Address);
  ShowResults(SearchField::Address);
}

void SearchByTelScreen() {
  DrawFrame();
  SetTextColor(kInputColour);
  DrawStyledText(kCentreXPx, 100, "Enter tel. number !", kLargePromptStyle);
  ReadField(34, 14, TelQuery);
  SetTextColor(kNoInputColour);
  GatherMatches(SearchField::Tel);
  ShowResults(SearchField::Tel);
}

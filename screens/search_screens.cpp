// Main menu keys "2", "3" and "4": ask for a query, copy every exact match into the result table in
// table order and show one row per match. No prefix, partial or case-blind matching; no sorting.
#include "screens/search_screens.h"

#include "platform/input/console.h"
#include "platform/display/graphics.h"
#include "store/contact_table.h"
#include "ui/forms.h"
#include "ui/frame.h"
#include "ui/screen_style.h"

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

// The "Moment..." line is drawn in the state the frame leaves (small font, right/centre, yellow),
// so it ends at x 320; no style is chosen for it on purpose.
void GatherMatches(SearchField field) {
  Found = 0;
  DrawFrame();
  DrawText(kCentreXPx, 100, "Moment...");
  for (int i = 1; i <= Count; ++i) {
    if (!FitsQuery(field, i)) continue;
    Found += 1;
    CopyContact(ContactTable, i, ResultTable, Found);
  }
  DrawFrame();
}

void DrawNotFound(SearchField field) {
  SelectFont(FontId::Triplex, 2);
  SetDrawColor(kDataColour);
  SetTextAlignment(Horizontal::Centre, Vertical::Centre);
  switch (field) {
    case SearchField::Name:
      DrawText(kCentreXPx, 200, NameQuery.View());
      SetDrawColor(kWarningColour);
      DrawText(kCentreXPx, 250, "Not found !");
      return;
    case SearchField::Address:
      DrawText(kCentreXPx, 200, AddressQuery.View());
      DrawText(kCentreXPx, 220, "in");
      DrawText(kCentreXPx, 240, CityQuery.View());
      SetDrawColor(kWarningColour);
      DrawText(kCentreXPx, 270, "No such address !");
      return;
    case SearchField::Tel:
      DrawText(kCentreXPx, 200, TelQuery.View());
      SetDrawColor(kWarningColour);
      DrawText(kCentreXPx, 250, "No such number !");
      return;
  }
}

// Every match gets its row, also those below the screen's edge, and the bottom line is drawn after
// them, over any row under it. The key that ends the wait stays pending for the main menu.
void ShowResults(SearchField field) {
  if (Found == 0) DrawNotFound(field);
  SelectFont(FontId::Small, 4);
  SetDrawColor(kDataColour);
  for (int k = 1; k <= Found; ++k) DrawContactRow(k, ContactAt(ResultTable, k), RowLayout::Result);
  DrawBottomLine("Press ENTER to return to main menu !");
  WaitForKey();
  DrawMainMenu();
}

}  // namespace

void SearchByNameScreen() {
  DrawFrame();
  SetTextColor(kInputColour);
  SelectFont(FontId::Triplex, 3);
  SetDrawColor(kDataColour);
  SetTextAlignment(Horizontal::Centre, Vertical::Centre);
  DrawText(kCentreXPx, 100, "Enter surname & name !");
  ReadField(34, 14, NameQuery);
  SetTextColor(kNoInputColour);
  GatherMatches(SearchField::Name);
  ShowResults(SearchField::Name);
}

// The city is asked first, the street address second; a contact matches only when both are equal.
void SearchByAddressScreen() {
  DrawFrame();
  SelectFont(FontId::Triplex, 1);
  SetDrawColor(kDataColour);
  SetTextAlignment(Horizontal::Centre, Vertical::Centre);
  SetTextColor(kInputColour);
  DrawText(168, 209, "City :");
  ReadField(34, 14, CityQuery);
  DrawText(154, 225, "Address :");
  ReadField(34, 15, AddressQuery);
  SetTextColor(kNoInputColour);
  GatherMatches(SearchField::Address);
  ShowResults(SearchField::Address);
}

void SearchByTelScreen() {
  DrawFrame();
  SelectFont(FontId::Triplex, 3);
  SetDrawColor(kDataColour);
  SetTextAlignment(Horizontal::Centre, Vertical::Centre);
  SetTextColor(kInputColour);
  DrawText(kCentreXPx, 100, "Enter tel. number !");
  ReadField(34, 14, TelQuery);
  SetTextColor(kNoInputColour);
  GatherMatches(SearchField::Tel);
  ShowResults(SearchField::Tel);
}

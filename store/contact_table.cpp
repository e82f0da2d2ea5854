// The contact table's program-wide columns and the few rules over them: copying, equality and the
// order by name. It never touches the file.
#include "store/contact_table.h"

#include <cassert>

ContactColumns ContactTable;
ContactColumns ResultTable;
int16_t Count = 0;

namespace {

// The one contact a swap passes through.
Contact SwapScratch;

void SwapPositions(int p, int q) {
  SwapScratch.Name.Assign(ContactTable.Names[p]);
  SwapScratch.City.Assign(ContactTable.Cities[p]);
  SwapScratch.Address.Assign(ContactTable.Addresses[p]);
  SwapScratch.Tel.Assign(ContactTable.Tels[p]);
  CopyContact(ContactTable, q, ContactTable, p);
  ContactTable.Names[q].Assign(SwapScratch.Name);
  ContactTable.Cities[q].Assign(SwapScratch.City);
  ContactTable.Addresses[q].Assign(SwapScratch.Address);
  ContactTable.Tels[q].Assign(SwapScratch.Tel);
}

[[maybe_unused]] bool IsSlot(int slot) { return slot >= 0 && slot < kSlotCount; }

}  // namespace

void CopyContact(const ContactColumns& from, int from_position, ContactColumns& to, int to_position) {
  assert(IsSlot(from_position) && IsSlot(to_position) && "contact positions run from 1 to 300");
  to.Names[to_position].Assign(from.Names[from_position]);
  to.Cities[to_position].Assign(from.Cities[from_position]);
  to.Addresses[to_position].Assign(from.Addresses[from_position]);
  to.Tels[to_position].Assign(from.Tels[from_position]);
}

bool Equal(int p, int q) {
  assert(IsSlot(p) && IsSlot(q) && "contact positions run from 1 to 300");
  return ContactTable.Names[p] == ContactTable.Names[q] && ContactTable.Cities[p] == ContactTable.Cities[q] &&
         ContactTable.Addresses[p] == ContactTable.Addresses[q] &&
         ContactTable.Tels[p] == ContactTable.Tels[q];
}

// Each pass takes the first of the largest remaining names and swaps it to the end of the unsorted
// part, even onto itself. That choice decides where equal names end up, so it stays as it is.
void SortByName() {
  for (int j = Count; j >= 2; --j) {
    int k = 1;
    for (int i = 2; i <= j; ++i) {
      if (ContactTable.Names[k] < ContactTable.Names[i]) k = i;
    }
    SwapPositions(k, j);
  }
}

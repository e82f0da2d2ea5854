// The contact table's program-wide columns and the few rules over them: a contact in and out of a
// position, equality, the look-up by name and the order by name. It never touches the file.
#include "store/contact_table.h"

#include <algorithm>
#include <cassert>

ContactColumns ContactTable;
ContactColumns ResultTable;
int16_t Count = 0;

namespace {

// The one contact that the moves of a sort pass through.
Contact MoveScratch;

[[maybe_unused]] bool IsSlot(int slot) { return slot >= 0 && slot < kSlotCount; }

// Whether `from` lies in 1..Count is the caller's to know: past Count nothing is found.
template <int N>
int FirstWith(const std::array<BoundedText<N>, kSlotCount>& column, const BoundedText<N>& text, int from) {
  assert(from >= 1 && "positions are counted from 1");
  for (int position = from; position <= Count; ++position) {
    if (column[position] == text) return position;
  }
  return kNoPosition;
}

}  // namespace

Contact MakeContact(std::string_view name, std::string_view city, std::string_view address,
                    std::string_view tel) {
  return {NameText::Of(name), CityText::Of(city), AddressText::Of(address), TelText::Of(tel)};
}

bool operator==(const Contact& a, const Contact& b) {
  return a.Name == b.Name && a.City == b.City && a.Address == b.Address && a.Tel == b.Tel;
}

Contact ContactAt(const ContactColumns& table, int position) {
  assert(IsSlot(position) && "contact positions run from 1 to 300");
  return {table.Names[position], table.Cities[position], table.Addresses[position], table.Tels[position]};
}

// Each field goes whole into a column of its own N, so a plain copy is the assignment: a few moves
// of a fixed size instead of a loop over the characters.
void PutContact(ContactColumns& table, int position, const Contact& contact) {
  assert(IsSlot(position) && "contact positions run from 1 to 300");
  table.Names[position] = contact.Name;
  table.Cities[position] = contact.City;
  table.Addresses[position] = contact.Address;
  table.Tels[position] = contact.Tel;
}

void CopyContact(const ContactColumns& from, int from_position, ContactColumns& to, int to_position) {
  PutContact(to, to_position, ContactAt(from, from_position));
}

bool Equal(int p, int q) { return ContactAt(ContactTable, p) == ContactAt(ContactTable, q); }

int FirstWithName(const NameText& name, int from) { return FirstWith(ContactTable.Names, name, from); }

int FirstWithTel(const TelText& tel, int from) { return FirstWith(ContactTable.Tels, tel, from); }

// SortByName works out the order first and moves the contacts once at the end. The sort is a
// selection sort whose every pass takes the first of the largest remaining names and swaps it to
// the end of the unsorted part, even onto itself; that choice decides where equal names end up,
// so those passes are played through exactly, only with a tournament tree that finds each pass's
// name in a few steps instead of comparing all remaining names again.
namespace {

constexpr int kTreeLeaves = 512;
static_assert(kTreeLeaves >= kMaxContacts, "one leaf per position");

struct SortWork {
  // The first 8 bytes of each position's name, most significant first and zero-padded: names whose
  // keys differ compare as their keys do.
  std::array<uint64_t, kSlotCount> name_keys{};
  // Positions in name order, then each position's rank in that order (equal names, equal ranks).
  std::array<int16_t, kSlotCount> by_name{};
  std::array<int16_t, kSlotCount> rank{};
  // The position each contact came from, as the passes move the contacts around.
  std::array<int16_t, kSlotCount> came_from{};
  // best[node]: the lowest position of the highest rank below node among the positions still in
  // play, or kNoPosition. Leaves start at kTreeLeaves (position 1).
  std::array<int16_t, 2 * kTreeLeaves> best{};
  std::array<bool, kSlotCount> moved{};
};

SortWork Work;

uint64_t NameKey(const NameText& name) {
  uint64_t key = 0;
  for (int i = 0; i < 8; ++i) key = (key << 8) | (i < name.length ? name.chars[i] : 0);
  return key;
}

bool NameBefore(int16_t p, int16_t q) {
  if (Work.name_keys[p] != Work.name_keys[q]) return Work.name_keys[p] < Work.name_keys[q];
  return ContactTable.Names[p] < ContactTable.Names[q];
}

// The left one wins a tie: it holds the lower positions.
int16_t Higher(int16_t left, int16_t right) {
  if (left == kNoPosition) return right;
  if (right == kNoPosition) return left;
  return Work.rank[right] > Work.rank[left] ? right : left;
}

void SetLeaf(int position, int16_t entry) {
  int node = kTreeLeaves + position - 1;
  Work.best[node] = entry;
  for (node /= 2; node >= 1; node /= 2)
    Work.best[node] = Higher(Work.best[2 * node], Work.best[2 * node + 1]);
}

void RankNames(int count) {
  for (int16_t p = 1; p <= count; ++p) {
    Work.name_keys[p] = NameKey(ContactTable.Names[p]);
    Work.by_name[p] = p;
  }
  std::sort(Work.by_name.begin() + 1, Work.by_name.begin() + count + 1, NameBefore);
  int16_t rank = 0;
  for (int i = 1; i <= count; ++i) {
    if (i > 1 && NameBefore(Work.by_name[i - 1], Work.by_name[i])) ++rank;
    Work.rank[Work.by_name[i]] = rank;
  }
}

// The selection sort's passes, on ranks and origins only.
void PlayPasses(int count) {
  Work.best.fill(kNoPosition);
  for (int16_t p = 1; p <= count; ++p) {
    Work.came_from[p] = p;
    Work.best[kTreeLeaves + p - 1] = p;
  }
  for (int node = kTreeLeaves - 1; node >= 1; --node) {
    Work.best[node] = Higher(Work.best[2 * node], Work.best[2 * node + 1]);
  }
  for (int j = count; j >= 2; --j) {
    const int16_t k = Work.best[1];
    std::swap(Work.rank[k], Work.rank[j]);
    std::swap(Work.came_from[k], Work.came_from[j]);
    SetLeaf(j, kNoPosition);
    if (k != j) SetLeaf(k, k);
  }
}

// Each contact to the position the passes gave it, cycle by cycle through the scratch contact.
void MoveContacts(int count) {
  std::fill(Work.moved.begin(), Work.moved.begin() + count + 1, false);
  for (int start = 1; start <= count; ++start) {
    if (Work.moved[start] || Work.came_from[start] == start) continue;
    MoveScratch = ContactAt(ContactTable, start);
    int to = start;
    while (Work.came_from[to] != start) {
      CopyContact(ContactTable, Work.came_from[to], ContactTable, to);
      Work.moved[to] = true;
      to = Work.came_from[to];
    }
    PutContact(ContactTable, to, MoveScratch);
    Work.moved[to] = true;
  }
}

}  // namespace

void SortByName() {
  if (Count < 2) return;
  RankNames(Count);
  PlayPasses(Count);
  MoveContacts(Count);
}

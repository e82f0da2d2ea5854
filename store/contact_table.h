// The contacts in memory: four parallel column arrays of 301 slots (slot 0 unused), the count,
// the result table that searches fill, a contact as a value read from and written to a position,
// equality, the look-up by name and the order by name. The removal of a contact, which also saves,
// is the data file's (data_file.h).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "shared_constants.h"
#include "store/bounded_text.h"

// kMaxContacts and the four texts' places come from the list the page shares.
constexpr int kSlotCount = kMaxContacts + 1;

using NameText = BoundedText<kNameBytes>;
using CityText = BoundedText<kCityBytes>;
using AddressText = BoundedText<kAddressBytes>;
using TelText = BoundedText<kTelBytes>;

// One contact as a value, apart from any table.
struct Contact {
  NameText Name;
  CityText City;
  AddressText Address;
  TelText Tel;
};

// A contact of four texts, each keeping its first N characters (for tools and tests).
Contact MakeContact(std::string_view name, std::string_view city, std::string_view address,
                    std::string_view tel);
// Equal in all four fields, each the same length and the same bytes.
bool operator==(const Contact& a, const Contact& b);

struct ContactColumns {
  std::array<NameText, kSlotCount> Names;
  std::array<CityText, kSlotCount> Cities;
  std::array<AddressText, kSlotCount> Addresses;
  std::array<TelText, kSlotCount> Tels;
};

// Program-wide, alive for the whole run.
extern ContactColumns ContactTable;
extern ContactColumns ResultTable;
extern int16_t Count;

// What no position is: the answer of a look-up that finds nothing.
constexpr int kNoPosition = 0;

// The contact at `position` (0..300) of a table, and the four fields of a contact written into
// one. Every move of a contact between positions, tables and values goes through these two.
Contact ContactAt(const ContactColumns& table, int position);
void PutContact(ContactColumns& table, int position, const Contact& contact);
// Copies the contact at one position to another, each field assigned with the target's N.
void CopyContact(const ContactColumns& from, int from_position, ContactColumns& to, int to_position);
// True when the contacts at positions p and q of the contact table are equal.
bool Equal(int p, int q);
// The first position from `from` to Count, in table order, whose Name (or Tel) equals the text
// given; kNoPosition when there is none. Walking every such position:
//   for (int p = FirstWithName(name); p != kNoPosition; p = FirstWithName(name, p + 1))
int FirstWithName(const NameText& name, int from = 1);
int FirstWithTel(const TelText& tel, int from = 1);
// Selection sort that moves the largest remaining name to the end; not stable.
void SortByName();

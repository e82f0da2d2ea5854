// The contacts in memory: four parallel column arrays of 301 slots (slot 0 unused), the count,
// the result table that searches fill, equality and the order by name. The removal of a contact,
// which also saves, is the data file's (data_file.h).
#pragma once

#include <array>
#include <cstdint>

#include "store/bounded_text.h"

constexpr int kMaxContacts = 300;
constexpr int kSlotCount = kMaxContacts + 1;

using NameText = BoundedText<28>;
using CityText = BoundedText<22>;
using AddressText = BoundedText<35>;
using TelText = BoundedText<15>;

struct Contact {
  NameText Name;
  CityText City;
  AddressText Address;
  TelText Tel;
};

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

// Copies the four fields of one position to another, each assigned with the target's N.
void CopyContact(const ContactColumns& from, int from_position, ContactColumns& to, int to_position);
// True when all four fields of positions p and q are equal.
bool Equal(int p, int q);
// Selection sort that moves the largest remaining name to the end; not stable.
void SortByName();

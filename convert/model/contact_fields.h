// The four fields of one contact as plain values, code page 437 bytes: what the sync compares,
// remembers and writes. It knows nothing of the contact table; sync_table.h moves them in and out.
#pragma once

#include <string>

struct ContactFields {
  std::string name;
  std::string city;
  std::string address;
  std::string tel;

  bool operator==(const ContactFields&) const = default;
  bool Empty() const { return name.empty() && city.empty() && address.empty() && tel.empty(); }
};

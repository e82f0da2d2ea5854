// The four fields of one contact as plain values, code page 437 bytes: what the sync compares,
// remembers and writes. It knows nothing of the contact table; sync_table.h moves them in and out.
#pragma once

#include <string>
#include <tuple>

struct ContactFields {
  std::string name;
  std::string city;
  std::string address;
  std::string tel;

  bool operator==(const ContactFields&) const = default;
  // By name, then city, address and number.
  bool operator<(const ContactFields& other) const {
    return std::tie(name, city, address, tel) < std::tie(other.name, other.city, other.address, other.tel);
  }
  bool Empty() const { return name.empty() && city.empty() && address.empty() && tel.empty(); }
};

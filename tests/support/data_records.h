// Contacts as the tests write them into data files and read them back: the 104-byte record built
// and decoded by hand from the file format, so that the program's own codec is checked against it
// and never used to judge itself.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct TestContact {
  std::string name;
  std::string city;
  std::string address;
  std::string tel;
  bool operator==(const TestContact&) const = default;
};
// Test failures show a contact as {"name" "city" "address" "tel"}, bytes outside 32..126 as \xHH.
void PrintTo(const TestContact& contact, std::ostream* out);

// One 104-byte record: each field as a length byte and its characters, zero-filled to its maximum
// (28, 22, 35, 15). Longer strings are cut to the maximum.
std::string Record(std::string_view name, std::string_view city, std::string_view address,
                   std::string_view tel);
std::string Record(const TestContact& contact);
// The one builder of data files: these contacts' records in this order.
std::string DataFileOf(const std::vector<TestContact>& contacts);
// Whole records in file order; a trailing partial record is ignored, a length above the maximum
// reads as the maximum.
std::vector<TestContact> DecodeDataFile(std::string_view bytes);

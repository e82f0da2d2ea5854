// The contacts, key scripts and files that the end-to-end tests of the shell, the races and the
// faults share: two people, the keys that add the second, and a file of many numbered people.
// Header-only, on top of program_run.h; it runs nothing.
#pragma once

#include <string>
#include <vector>

#include "tests/support/program_run.h"

inline const TestContact kAna = {"Novak Ana", "Ljubljana", "Presernova 1", "01 234 567"};
inline const TestContact kBor = {"Zupan Bor", "Maribor", "Glavni trg 2", "02 345 678"};
// From the main menu: the add form filled with kBor, back at the main menu.
inline const std::string kAddBor = "1Zupan Bor\rMaribor\rGlavni trg 2\r02 345 678\r";
// The closing line of a normal end, without its line end.
inline const std::string kClosingLine = "Peoplex v2.0 - goodbye !";

// A data file of `count` people "Person 1000", "Person 1001", ... in that order.
inline std::string ManyRecords(int count) {
  std::vector<TestContact> people;
  for (int i = 0; i < count; ++i) {
    const std::string number = std::to_string(1000 + i);
    people.push_back({"Person " + number, "City", "Street " + number, number});
  }
  return DataFileOf(people);
}

// The contacts the benchmarks work on: 300 made-up people with names, cities, streets and numbers
// of everyday lengths, the same on every run (a fixed seed).
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "store/contact_table.h"

inline std::string PickOne(std::mt19937& random, std::initializer_list<const char*> words) {
  return *(words.begin() + random() % words.size());
}

// Positions 1..count of the contact table, and Count.
inline void FillMadeUpContacts(int count, uint32_t seed = 11) {
  std::mt19937 random(seed);
  for (int p = 1; p <= count; ++p) {
    const std::string name =
        PickOne(random, {"Novak", "Svoboda", "Dvorak", "Cerny", "Prochazka", "Kucera", "Vesely", "Horak",
                         "Nemec", "Marek", "Pokorny", "Hajek", "Kral", "Jelinek", "Ruzicka", "Benes"}) +
        " " + PickOne(random, {"Jan", "Petr", "Eva", "Anna", "Karel", "Marie", "Tomas", "Lucie", "Pavel"});
    ContactTable.Names[p].Assign(name);
    ContactTable.Cities[p].Assign(
        PickOne(random, {"Praha", "Brno", "Ostrava", "Plzen", "Liberec", "Olomouc"}));
    ContactTable.Addresses[p].Assign(PickOne(random, {"Dlouha", "Kratka", "Hlavni", "Nadrazni", "Skolni"}) +
                                     " " + std::to_string(1 + random() % 200));
    ContactTable.Tels[p].Assign(std::to_string(100 + random() % 900) + " " +
                                std::to_string(100000 + random() % 900000));
  }
  Count = static_cast<int16_t>(count);
}

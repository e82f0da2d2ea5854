// Main menu keys "2", "3" and "4": the searches by name, by city and address, by telephone number.
#pragma once

#include <cstdint>

// The number of matches of the current search, 0 to Count.
extern int16_t Found;

void SearchByNameScreen();
void SearchByAddressScreen();
void SearchByTelScreen();

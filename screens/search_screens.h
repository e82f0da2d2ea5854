// Main menu keys "2", "3" and "4": the searches by name, by city and address, by telephone number.
#pragma once

void SearchByNameScreen();
void SearchByAddressScreen();
void SearchByTelScreen();

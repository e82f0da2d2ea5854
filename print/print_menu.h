// Main menu key "7": the print menu, "Print all" and "Print one person".
#pragma once

void PrintMenu();

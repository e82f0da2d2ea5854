// Shared pieces of the contact screens: typed fields on text cells, the wait that leaves its key for
// the main menu, and table rows that show one contact each.
#pragma once

#include <cstdint>

#include "platform/input/console.h"
#include "store/bounded_text.h"
#include "store/contact_table.h"

extern BoundedText<28> NameQuery;
extern BoundedText<22> CityQuery;
extern BoundedText<35> AddressQuery;
extern BoundedText<15> TelQuery;

// Cursor to the text cell (column, row), then one typed line into `target`, which keeps its first
// N characters. Unchecked: a checked call site calls CheckIo() after it.
template <int N>
void ReadField(int column, int row, BoundedText<N>& target) {
  MoveCursor(column, row);
  uint8_t line[kLineInputMaxChars];
  const int length = ReadLine(line, N);
  target.Assign(line, length);
}

// Waits until a key is pending and returns without taking it.
void WaitForKey();

enum class RowLayout { Result, List };
// Row k (from 1) of a table at y = 15k + 60 in the small font, light green, its underline in light
// red at 15k + 65.
void DrawContactRow(int k, const Contact& contact, RowLayout layout);
// The contact at position p alone under the title band. Leaves font 1 size 1, colour 12, left/bottom.
void DrawSelectedContact(int p);

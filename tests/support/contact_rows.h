// Contacts written as one line "name|city|address|tel", for building and reading the contact
// table and the data file in tests. Header-only: it uses the store, which the support library
// does not link. Data files are built and read with data_records.h, never with the store's codec.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "store/contact_table.h"
#include "store/data_file.h"
#include "tests/support/data_records.h"
#include "tests/support/files.h"

using Row = std::string;

// The four fields of a row; missing fields are empty.
inline TestContact ContactOf(const Row& row) {
  std::string fields[4];
  size_t start = 0;
  for (std::string& field : fields) {
    if (start > row.size()) break;  // missing fields stay empty
    const size_t bar = std::min(row.find('|', start), row.size());
    field = row.substr(start, bar - start);
    start = bar + 1;
  }
  return {fields[0], fields[1], fields[2], fields[3]};
}

inline Row RowOf(const TestContact& contact) {
  return contact.name + "|" + contact.city + "|" + contact.address + "|" + contact.tel;
}

inline void SetPosition(int position, const Row& row) {
  const TestContact contact = ContactOf(row);
  ContactTable.Names[position].Assign(contact.name);
  ContactTable.Cities[position].Assign(contact.city);
  ContactTable.Addresses[position].Assign(contact.address);
  ContactTable.Tels[position].Assign(contact.tel);
}

// Positions 1..rows, and Count.
inline void FillTable(const std::vector<Row>& rows) {
  Count = static_cast<int16_t>(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) SetPosition(static_cast<int>(i) + 1, rows[i]);
}

inline Row RowAt(int position) {
  return std::string(ContactTable.Names[position].View()) + "|" +
         std::string(ContactTable.Cities[position].View()) + "|" +
         std::string(ContactTable.Addresses[position].View()) + "|" +
         std::string(ContactTable.Tels[position].View());
}

inline std::vector<Row> TableRows() {
  std::vector<Row> rows;
  for (int p = 1; p <= Count; ++p) rows.push_back(RowAt(p));
  return rows;
}

// The data file holding these rows in this order.
inline std::string DataFileOfRows(const std::vector<Row>& rows) {
  std::vector<TestContact> contacts;
  for (const Row& row : rows) contacts.push_back(ContactOf(row));
  return DataFileOf(contacts);
}

// The whole records of a data file, in file order.
inline std::vector<Row> FileRows(const std::string& path = kDataFileName) {
  std::vector<Row> rows;
  for (const TestContact& contact : DecodeDataFile(ReadFileBytes(path))) rows.push_back(RowOf(contact));
  return rows;
}

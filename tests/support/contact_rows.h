// Contacts written as one line "name|city|address|tel", for building and reading the contact
// table and the data file in tests. Header-only: it uses the store, which the support library
// does not link.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "store/contact_table.h"
#include "store/data_file.h"
#include "tests/support/scratch_folder.h"

using Row = std::string;

inline void SetPosition(int position, const Row& row) {
  std::string fields[4];
  size_t start = 0;
  for (std::string& field : fields) {
    if (start > row.size()) break;  // missing fields stay empty
    const size_t bar = std::min(row.find('|', start), row.size());
    field = row.substr(start, bar - start);
    start = bar + 1;
  }
  ContactTable.Names[position].Assign(fields[0]);
  ContactTable.Cities[position].Assign(fields[1]);
  ContactTable.Addresses[position].Assign(fields[2]);
  ContactTable.Tels[position].Assign(fields[3]);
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

// The whole records of a data file, in file order. Decodes through the table's last slot and
// puts it back afterwards.
inline std::vector<Row> FileRows(const std::string& path = kDataFileName) {
  const std::vector<uint8_t> bytes = FileBytes(path);
  const Row kept = RowAt(kMaxContacts);
  std::vector<Row> rows;
  for (size_t at = 0; at + kRecordSizeBytes <= bytes.size(); at += kRecordSizeBytes) {
    uint8_t record[kRecordSizeBytes];
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), kRecordSizeBytes, record);
    PutContact(ContactTable, kMaxContacts, DecodeRecord(record));
    rows.push_back(RowAt(kMaxContacts));
  }
  SetPosition(kMaxContacts, kept);
  return rows;
}

// What the sync tests share: running the built converter, a data file written and read as rows
// of UTF-8, and the cards of a vCard folder read back as the four fields. Nothing here syncs.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "convert/io/contact_file.h"
#include "convert/io/vdir.h"
#include "convert/mapping/contact_mapping.h"
#include "convert/mapping/vcard_card.h"
#include "convert/sync/report.h"
#include "convert/sync/sync.h"
#include "store/contact_table.h"
#include "store/data_file.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"

namespace sync_test {

struct Row {
  std::string name, city, address, tel;  // UTF-8
  bool operator==(const Row&) const = default;
  bool operator<(const Row& other) const {
    return std::tie(name, city, address, tel) < std::tie(other.name, other.city, other.address, other.tel);
  }
};

inline std::ostream& operator<<(std::ostream& out, const Row& row) {
  return out << "{" << row.name << " | " << row.city << " | " << row.address << " | " << row.tel << "}";
}

// Runs a program (PATH is searched) with a UTF-8 locale and HOME in the current folder, so that
// no user's configuration takes part.
inline ChildRun RunProgram(const std::vector<std::string>& args, const std::string& input = {}) {
  return RunInChild(
      [&] {
        std::vector<std::string> copies = args;
        std::vector<char*> argv;
        for (std::string& arg : copies) argv.push_back(arg.data());
        argv.push_back(nullptr);
        setenv("LANG", "C.UTF-8", 1);
        unsetenv("LC_ALL");
        unsetenv("PEOPLEX_DIR");
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
        char here[4096];
        setenv("HOME", getcwd(here, sizeof here), 1);
        execvp(argv[0], argv.data());
        _exit(127);
      },
      input);
}

inline ChildRun SyncCommand(const std::string& data_file, const std::string& folder) {
  return RunProgram({PEOPLEX_CONVERT, "sync", "--from", data_file, folder});
}

inline std::string TextOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void PutText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Writes the rows as Peoplex would save them, in this order.
inline void WriteRows(const std::string& path, const std::vector<Row>& rows) {
  std::string bytes;
  for (const Row& row : rows) {
    const Contact contact = MakeContact(ToCodePageText(row.name, NameText::kMaxLength).bytes,
                                        ToCodePageText(row.city, CityText::kMaxLength).bytes,
                                        ToCodePageText(row.address, AddressText::kMaxLength).bytes,
                                        ToCodePageText(row.tel, TelText::kMaxLength).bytes);
    uint8_t record[kRecordSizeBytes];
    EncodeRecord(contact, record);
    bytes.append(reinterpret_cast<const char*>(record), kRecordSizeBytes);
  }
  PutText(path, bytes);
}

// The contacts of the data file, sorted, so that tests do not depend on the order of a save.
inline std::vector<Row> RowsOf(const std::string& path) {
  std::string error;
  std::vector<Row> rows;
  if (!ReadDataFile(path, TableOrder::AsInTheFile, error)) return {{"unreadable: " + error, "", "", ""}};
  for (int p = 1; p <= Count; ++p) {
    rows.push_back(
        {Utf8FromCodePage(ContactTable.Names[p].View()), Utf8FromCodePage(ContactTable.Cities[p].View()),
         Utf8FromCodePage(ContactTable.Addresses[p].View()), Utf8FromCodePage(ContactTable.Tels[p].View())});
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The row with one field changed.
inline Row With(Row row, std::string Row::*field, const std::string& value) {
  row.*field = value;
  return row;
}

inline Row RowOf(const ContactFields& fields) {
  return {Utf8FromCodePage(fields.name), Utf8FromCodePage(fields.city), Utf8FromCodePage(fields.address),
          Utf8FromCodePage(fields.tel)};
}

// Each card of the folder as the four fields it maps to, sorted.
inline std::vector<Row> CardRowsOf(const std::string& folder) {
  std::vector<VdirFile> files;
  std::string error;
  std::vector<Row> rows;
  if (!ReadVdir(folder, files, error)) return {{"unreadable: " + error, "", "", ""}};
  for (const VdirFile& file : files) rows.push_back(RowOf(ReadCard(file.bytes).fields));
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The cards by file name.
inline std::map<std::string, std::string> CardsOf(const std::string& folder) {
  std::vector<VdirFile> files;
  std::string error;
  ReadVdir(folder, files, error);
  std::map<std::string, std::string> cards;
  for (const VdirFile& file : files) cards[file.name] = file.bytes;
  return cards;
}

// A card's text without its REV line, which holds the time of the sync that wrote it.
inline std::string WithoutRevision(const std::string& card) {
  std::string kept;
  size_t start = 0;
  while (start < card.size()) {
    size_t end = card.find('\n', start);
    end = end == std::string::npos ? card.size() : end + 1;
    const std::string line = card.substr(start, end - start);
    if (line.rfind("REV:", 0) != 0) kept += line;
    start = end;
  }
  return kept;
}

inline std::string MinimalCard(const std::string& uid, const std::string& family, const std::string& given,
                               const std::string& city, const std::string& tel) {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nN:" + family + ";" + given + ";;;\r\nFN:" + given +
         " " + family + "\r\nADR;TYPE=HOME:;;;" + city + ";;;\r\nTEL;TYPE=CELL:" + tel + "\r\nEND:VCARD\r\n";
}

// The inode and modification time of a file, to tell whether anything rewrote it.
inline std::pair<ino_t, int64_t> Stamp(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return {0, 0};
  return {info.st_ino, static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

}  // namespace sync_test

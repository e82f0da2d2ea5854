// A Peoplex data file at any path, for the converter: read into the contact table, locked while
// an import works on it, written back whole through the safe replacement. The record layout is
// the store's; nothing here changes what the Peoplex program itself does with its file.
#pragma once

#include <string>

#include "platform/files/file.h"

enum class TableOrder {
  AsPeoplexLoads,  // the last record at position 1, then sorted by name, as at Peoplex's start
  AsInTheFile,     // the first record at position 1
};

// Loads the file into the table (a missing file is an empty table). False with `error` set when
// it cannot be read or holds more than kMaxContacts contacts, which Peoplex refuses as well.
bool ReadDataFile(const std::string& path, TableOrder order, std::string& error);

// The data file an import works on: open, locked, loaded as Peoplex loads it.
struct LockedDataFile {
  std::string path;
  FileHandle handle;
};

enum class LockedOpen { Opened, InUse, Failed };

// Opens the existing file, takes its lock, removes the leftovers of cut-short saves and loads it as
// Peoplex does. A file with bytes past its last whole record (a save cut short) is refused. InUse when
// Peoplex or another converter holds it; Failed with `error` set otherwise.
LockedOpen OpenLockedDataFile(const std::string& path, LockedDataFile& file, std::string& error);
// For a file that was missing when the import began: creates it and takes its lock, leaving the
// table alone. Failed when it now holds anything (another program made it meanwhile).
LockedOpen CreateLockedDataFile(const std::string& path, LockedDataFile& file, std::string& error);

// Writes positions 1..Count back in table order through the safe replacement, then closes the
// file. False with `error` set when it failed; the old contents are then kept.
bool SaveAndClose(LockedDataFile& file, std::string& error);

// Closes the file without writing it (nothing was added), which ends the lock.
void CloseUnchanged(LockedDataFile& file);

// Words for an IoStatus code, for messages.
std::string IoCodeText(int code);

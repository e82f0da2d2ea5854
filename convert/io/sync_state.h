// What the last sync left: for each vCard folder synced with a data file, every card it paired
// with a contact and the four fields both held then. Kept in the hidden file ".peoplex.sync" in
// the data file's folder, one section per folder, so that one data file may sync with several.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "convert/model/contact_fields.h"

constexpr const char kSyncStateName[] = ".peoplex.sync";

// A card is known by its UID; the file name is where it was last seen, the only way to find a card
// without a UID (or one that cannot be read).
struct SyncEntry {
  std::string file;  // the card's file name in the folder
  std::string uid;
  ContactFields fields;  // the contact as both sides held it after the last sync
};

// Keyed by the folder's absolute path.
using SyncState = std::map<std::string, std::vector<SyncEntry>>;

// The state file beside the data file.
std::string SyncStatePath(const std::string& data_file);

// A missing file is an empty state. False with `error` set when it is unreadable or damaged.
bool ReadSyncState(const std::string& path, SyncState& state, std::string& error);

// The file's text: a header line, then "vdir" lines each followed by its "card" lines, fields
// separated by tabs, every byte outside printable ASCII (and "%") written as %XX, and last an
// "end" line with the number of card lines, without which the file is damaged.
std::string SyncStateText(const SyncState& state);

// The two-way sync of a data file with a vCard folder. PlanSync decides, on values alone, what
// each side gets; RunSync reads both sides and the state, and writes the plan: the cards first,
// each whole, then the data file through the safe save under its lock, the state last, so that a
// sync cut short at any point and run again ends where one whole sync would have.
#pragma once

#include <string>
#include <vector>

#include "convert/io/sync_state.h"
#include "convert/io/vdir.h"
#include "convert/mapping/vcard_card.h"
#include "convert/model/contact_fields.h"

struct CardWrite {
  std::string file;
  std::string bytes;  // empty: remove the file
};

struct SyncPlan {
  std::vector<ContactFields> contacts;  // the data file after the sync, in table order
  std::vector<CardWrite> card_writes;
  std::vector<SyncEntry> entries;           // the state after the sync
  std::vector<std::string> lines;           // the report, one line per contact that needs a word
  int added = 0, changed = 0, deleted = 0;  // in Peoplex
  int cards_added = 0, cards_changed = 0, cards_deleted = 0;  // in the folder
  int conflicts = 0;
  int left_out = 0;  // cards not added because the directory holds 300
};

// `contacts` as the data file holds them, `files` the folder's cards, `entries` the state of the
// last sync with this folder (empty for the first). `rev` is the REV written into changed cards.
SyncPlan PlanSync(const std::vector<ContactFields>& contacts, const std::vector<VdirFile>& files,
                  const std::vector<SyncEntry>& entries, const std::string& rev);

// The UID the export and the sync give a contact that has none yet: derived from its fields, so
// that the same contact gets the same UID each time.
std::string DerivedUid(const ContactFields& contact);

enum class SyncOutcome { Done, DataFileUnusable, InUse, FolderUnusable, LeftOut };

struct SyncRun {
  SyncOutcome outcome = SyncOutcome::Done;
  std::string error;
  SyncPlan plan;
};

SyncRun RunSync(const std::string& data_file, const std::string& folder);

// "Peoplex: 1 added, 2 changed. Cards: 3 written." or "Nothing to sync: both sides agree."
std::string SyncSummary(const SyncPlan& plan);

// The UID for each contact of the table, from any sync state beside the data file, else derived.
std::vector<std::string> ExportUids(const std::string& data_file, const std::vector<ContactFields>& contacts);

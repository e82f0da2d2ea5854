// The two-way sync of a data file with a vCard folder. PlanSync decides, on values alone, what
// each side gets (pairing.h finds each remembered entry's card and contact, rules.h says what
// becomes of them, report.h puts it into words); RunSync reads both sides and the state, and writes the plan:
// the cards first, each whole, then the data file through the safe save under its lock, the state last, so
// that a sync cut short at any point and run again ends where one whole sync would have.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "convert/io/sync_state.h"
#include "convert/io/vdir.h"
#include "convert/mapping/vcard_card.h"
#include "convert/model/contact_fields.h"
#include "convert/sync/report.h"

struct CardWrite {
  std::string file;
  std::string bytes;      // empty: remove the file
  std::string kept_as;    // the card replaced or removed is first kept in the trash under this name
  std::string old_bytes;  // that card, as it was read
  // The card is written only while it is still as it was read (a new card: while there is none of
  // its name); otherwise it is left for the next sync and its part of the plan undone: the state
  // keeps `entry_before` (none: forgets the file), the contacts lose `contacts_added` and get
  // `contacts_removed` back.
  FileStamp read_as;
  bool new_card = false;
  std::optional<SyncEntry> entry_before;
  std::vector<ContactFields> contacts_added;
  std::vector<ContactFields> contacts_removed;
};

struct SyncPlan {
  std::vector<ContactFields> contacts;  // the data file after the sync, in table order
  std::vector<CardWrite> card_writes;
  std::vector<SyncEntry> entries;  // the state after the sync
  SyncCounts counts;
  std::vector<SyncEvent> events;   // what needs a word, in the order decided
  std::vector<std::string> lines;  // the report made of them, one line each
};

// `contacts` as the data file holds them, `files` the folder's cards, `entries` the state of the
// last sync with this folder (empty for the first). `rev` is the REV written into changed cards.
SyncPlan PlanSync(const std::vector<ContactFields>& contacts, const std::vector<VdirFile>& files,
                  const std::vector<SyncEntry>& entries, const std::string& rev);
// The same with the cards already read from `files`, one for one.
SyncPlan PlanSync(const std::vector<ContactFields>& contacts, const std::vector<VdirFile>& files,
                  std::vector<CardRead> cards, const std::vector<SyncEntry>& entries, const std::string& rev);

// Writes the plan's cards, each kept in `trash` first, and each only while it is still as it was
// read; a card changed meanwhile is left, named in the report, and its part of the plan undone, so
// that the next sync carries the change as if it had come before. False with `error` set when a
// card could not be written.
bool WriteCardsStillAsRead(const std::string& folder, const std::string& trash, SyncPlan& plan,
                           std::string& error);

// Each file read as a card; one that could not be read has its error.
std::vector<CardRead> ReadCards(const std::vector<VdirFile>& files);

// For a folder the state knows nothing of: the other folder of the state whose cards these are
// (at least half of its remembered UIDs among `cards`), moved or copied here; empty when none.
std::string MovedFolder(const SyncState& state, const std::string& folder,
                        const std::vector<CardRead>& cards);

// The UID the export and the sync give a contact that has none yet: derived from its fields, so
// that the same contact gets the same UID each time.
std::string DerivedUid(const ContactFields& contact);

// CardsUnreadable: done, but cards that could not be examined or read were left as they were,
// with their contacts.
enum class SyncOutcome { Done, DataFileUnusable, InUse, FolderUnusable, LeftOut, CardsUnreadable };

struct SyncRun {
  SyncOutcome outcome = SyncOutcome::Done;
  std::string error;
  SyncPlan plan;
};

SyncRun RunSync(const std::string& data_file, const std::string& folder);

// The file name of a card of this UID: "UID.vcf" when the UID is a safe name (letters, digits and
// ".-_@+=", not beginning with a dot, at most 200 bytes), else one derived from it.
std::string CardFileName(const std::string& uid);

// The UID for each contact of the table, from any sync state beside the data file, else derived.
std::vector<std::string> ExportUids(const std::string& data_file, const std::vector<ContactFields>& contacts);

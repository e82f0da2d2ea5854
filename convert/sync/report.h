// The sync's report: the plan notes what it decided as events, and only here are they put into
// words, one line each, and the counts into the summary line.
#pragma once

#include <string>
#include <vector>

#include "convert/model/contact_fields.h"

enum class SyncNote {
  CardUnreadable,       // a remembered card cannot be read; `detail` says why
  ChangeNotCarried,     // the card's change equals another contact
  ConflictPeoplexKept,  // `contact` the card's version, `other` Peoplex's, kept as another contact
  ConflictPeoplexEqualsAnother,
  ConflictPeoplexNotKept,  // the directory is full
  ContactKeptWithNewCard,  // the card was deleted, the contact changed
  CardKeptEqualsContact,   // the contact was deleted, the card changed and equals another contact
  CardNotAddedBack,        // ... and the directory is full
  CardAddedBack,
  NewCardUnreadable,  // a card the last sync did not know; `detail` says why
  NewCardEmpty,
  NewCardAlreadyThere,
  NewCardLeftOut,        // the directory is full
  NewCardChanged,        // taken in, with `detail` what the mapping cut or transliterated
  NewCardGivesBack,      // a new card reads back as `other`, which the contact becomes
  FolderMoved,           // `detail` is the folder synced before, whose state was carried over
  CardDeleted,           // `detail` what it held beyond the four fields, `kept_as` its copy in the trash
  CardChangedMeanwhile,  // another program changed (or made) the card during the sync
};

struct SyncEvent {
  SyncNote note;
  std::string file;  // the card's name in the folder
  ContactFields contact;
  ContactFields other;
  std::string detail;
  std::string kept_as;
};

struct SyncCounts {
  int added = 0, changed = 0, deleted = 0;                    // in Peoplex
  int cards_added = 0, cards_changed = 0, cards_deleted = 0;  // in the folder
  int conflicts = 0;
  int left_out = 0;            // cards not added because the directory is full
  int left_for_next_sync = 0;  // cards another program changed during the sync
};

std::string ReportLine(const SyncEvent& event);

// The report as printed: a line per event, but the numbers only squeezed to fit (the same note
// for many cards) counted in one line unless `verbose`.
std::vector<std::string> PrintedReport(const std::vector<SyncEvent>& events, bool verbose);

// "Peoplex: 1 added, 2 changed. Cards: 3 written." or "Nothing to sync: both sides agree." (or
// "Nothing changed." when the report has lines).
std::string SyncSummary(const SyncCounts& counts, size_t report_lines);

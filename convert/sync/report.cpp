// The words of the sync's report.
#include "convert/sync/report.h"

#include "convert/io/sync_trash.h"
#include "convert/mapping/contact_mapping.h"
#include "convert/model/directory.h"

namespace {

// Names the contact in a report line by its name alone, converted to UTF-8 because the fields are
// held in a code page.
std::string Quoted(const ContactFields& contact) { return "\"" + Utf8FromCodePage(contact.name) + "\""; }

// Spells out a whole contact where the name alone would not tell two versions apart. The order is
// name, city, address, telephone, and an empty field still prints as "", so each position keeps
// its meaning.
std::string Described(const ContactFields& contact) {
  return "\"" + Utf8FromCodePage(contact.name) + "\", \"" + Utf8FromCodePage(contact.city) + "\", \"" +
         Utf8FromCodePage(contact.address) + "\", \"" + Utf8FromCodePage(contact.tel) + "\"";
}

// Ends in "; " because the three notes that use it append what became of the card.
constexpr const char kDeletedButChanged[] = ": deleted in Peoplex but changed in the folder; ";
// Ends without punctuation because each conflict note goes on in its own way, with " and" or with
// a comma.
constexpr const char kBothChanged[] = ": changed in Peoplex and in the folder; the card's version is kept";

// Joins the counts that are not zero: 1, 0, 2 gives "1 added, 2 deleted", and three zeros give "no
// change". SyncSummary calls it once for each side.
std::string Counts(int added, int changed, int deleted) {
  std::string text;
  // Looks at the text built so far to decide on the comma, so a skipped first count leaves no
  // stray separator.
  auto put = [&text](int count, const char* what) {
    if (count == 0) return;
    text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + what;
  };
  put(added, "added");
  put(changed, "changed");
  put(deleted, "deleted");
  return text.empty() ? std::string("no change") : text;
}

}  // namespace

// Puts one event into words. Which of `other`, `detail` and `kept_as` is read depends on the note,
// so whoever makes an event must fill the ones its case uses.
std::string ReportLine(const SyncEvent& event) {
  const std::string where = event.file + ": ";
  // Notes on a card without usable fields, such as an unreadable or empty one, start from `where`
  // instead, as there is no name to quote.
  const std::string who = where + Quoted(event.contact);
  switch (event.note) {
    case SyncNote::CardUnreadable:
      return where + "cannot read the card (" + event.detail + "); it and its contact are left as they are";
    case SyncNote::ChangeNotCarried:
      return who + ": the card's change is not carried, Peoplex holds a contact equal to it already";
    case SyncNote::ConflictPeoplexKept:
      return who + kBothChanged + " and Peoplex's (" + Described(event.other) +
             ") is kept as another contact";
    case SyncNote::ConflictPeoplexEqualsAnother:
      return who + kBothChanged + ", Peoplex's (" + Described(event.other) + ") equals another contact";
    case SyncNote::ConflictPeoplexNotKept:
      return who + kBothChanged + ", Peoplex's (" + Described(event.other) +
             ") is not kept: " + FullDirectoryText();
    case SyncNote::ContactKeptWithNewCard:
      return who + ": the card was deleted, but the contact was changed in Peoplex; kept, with a new card";
    case SyncNote::CardKeptEqualsContact:
      return who + kDeletedButChanged + "the card is kept, and equals a contact";
    case SyncNote::CardNotAddedBack:
      return who + kDeletedButChanged + "not added back, " + FullDirectoryText();
    case SyncNote::CardAddedBack:
      return who + kDeletedButChanged + "added back";
    case SyncNote::NewCardUnreadable:
      return where + "cannot read the card (" + event.detail + "), not added";
    case SyncNote::NewCardEmpty:
      return where + "no name, city, address or telephone, not added";
    case SyncNote::NewCardAlreadyThere:
      return who + ": already in the directory, not added";
    case SyncNote::NewCardLeftOut:
      return who + ": not added, " + FullDirectoryText() + " contacts";
    case SyncNote::NewCardChanged:
      return who + ": " + event.detail;
    case SyncNote::CardChangedMeanwhile:
      return where + "changed by another program during the sync; left as it is now for the next sync";
    case SyncNote::CardDeleted:
      // `detail` may be empty here: the clause about what else the card held is then left out,
      // while the place in the trash is still named.
      return who + ": card deleted" + (event.detail.empty() ? "" : ", it held " + event.detail) +
             "; kept in " + kSyncTrashName + "/" + event.kept_as;
    case SyncNote::FolderMoved:
      return event.file + ": the cards of " + event.detail +
             ", synced before, are here now; its sync state is carried over";
    case SyncNote::NewCardGivesBack:
      return who + ": kept as its card gives it back, " + Described(event.other);
  }
  // The switch names each enumerator and has no default, so a compiler can warn when a new note
  // lacks its words. This line is reached only by a value outside the enumeration.
  return who;
}

std::vector<std::string> PrintedReport(const std::vector<SyncEvent>& events, bool verbose) {
  // Compared with the start of `detail`, so it must stay the same, letter for letter, as the
  // wording that fills the event; otherwise the squeezed numbers are listed one by one again.
  constexpr std::string_view kSqueezed = "telephone without spaces and punctuation, was ";
  std::vector<std::string> lines;
  int squeezed = 0;
  for (const SyncEvent& event : events) {
    // Only new cards' squeezed numbers are counted together; other changes to a new card, and each
    // event when verbose, keep a line of their own in the order of the events.
    if (!verbose && event.note == SyncNote::NewCardChanged && event.detail.starts_with(kSqueezed)) {
      ++squeezed;
      continue;
    }
    lines.push_back(ReportLine(event));
  }
  if (squeezed > 0)
    lines.push_back(std::to_string(squeezed) + (squeezed == 1 ? " number" : " numbers") +
                    " taken without spaces and punctuation to fit 15 characters (--verbose lists them)");
  return lines;
}

// `report_lines` matters only when nothing was done: with lines printed above, the summary must
// not claim that both sides agree.
std::string SyncSummary(const SyncCounts& counts, size_t report_lines) {
  const bool nothing = counts.added + counts.changed + counts.deleted + counts.cards_added +
                           counts.cards_changed + counts.cards_deleted ==
                       0;
  // A conflict, a card left out or one left for the next sync can come with six zero counts, so
  // these are tested apart.
  if (nothing && counts.conflicts == 0 && counts.left_out == 0 && counts.left_for_next_sync == 0)
    return report_lines == 0 ? "Nothing to sync: both sides agree." : "Nothing changed.";
  std::string line = "Peoplex: " + Counts(counts.added, counts.changed, counts.deleted) +
                     ". Cards: " + Counts(counts.cards_added, counts.cards_changed, counts.cards_deleted) +
                     ".";
  if (counts.conflicts > 0)
    line += " " + std::to_string(counts.conflicts) + (counts.conflicts == 1 ? " contact" : " contacts") +
            " changed on both sides.";
  if (counts.left_for_next_sync > 0)
    line += " " + std::to_string(counts.left_for_next_sync) + " left for the next sync (changed meanwhile).";
  if (counts.left_out > 0)
    line += " " + std::to_string(counts.left_out) + " left out (" + FullDirectoryText() + ").";
  return line;
}

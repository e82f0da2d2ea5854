// The plan in its steps: the cards read, each remembered entry paired with its card and contact
// (pairing.h), the entry rule carried out for each (rules.h), the cards no entry has taken in,
// new cards made for the contacts that have none, and last the report put into words (report.h).
#include <algorithm>
#include <climits>
#include <set>

#include "convert/model/directory.h"
#include "convert/sync/pairing.h"
#include "convert/sync/rules.h"
#include "convert/sync/sync.h"

namespace {

// FNV-1a over the bytes. The basis is a parameter so that DerivedUid can run a second pass seeded
// by the first. The results end up in UIDs and file names, so another constant would give the same
// contact another UID.
uint64_t Fnv1a(std::string_view bytes, uint64_t basis) {
  uint64_t hash = basis;
  for (const char c : bytes) {
    // Where char is signed, a byte of 0x80 or more would be sign-extended without the cast and
    // flip the upper 56 bits of the hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

// The contacts as the plan builds them (those of the data file, marked when deleted, and those it
// adds, with whether each already has its card), and the plan as it grows.
struct Planner {
  // The three references are the caller's and must outlive the planner.
  const std::vector<VdirFile>& files;
  const std::vector<SyncEntry>& entries;
  const std::string& rev;
  // One for one with `files`: the index `c` stands for the same card in both.
  std::vector<CardRead> cards;
  Pairing pairing;
  Directory directory;
  // Indexed by directory row, so it grows in Add exactly when the directory does.
  std::vector<bool> has_card;
  SyncPlan plan;

  void Note(SyncNote note, const std::string& file, const ContactFields& contact = {},
            const ContactFields& other = {}, const std::string& detail = {}) {
    plan.events.push_back({note, file, contact, other, detail, {}});
  }

  // Only Added changes anything; on the other results the caller chooses the words for the report.
  // A contact added with `with_card` false gets its card from MakeMissingCards.
  Addition Add(const ContactFields& contact, bool with_card) {
    const Addition addition = directory.Add(contact);
    if (addition == Addition::Added) {
      has_card.push_back(with_card);
      ++plan.counts.added;
    }
    return addition;
  }

  Side CardSide(int c, const SyncEntry& entry) const {
    if (c < 0) return Side::Gone;
    const CardRead& card = cards[static_cast<size_t>(c)];
    // Asked before the fields are compared: a card whose file could not be read has empty fields
    // here and would pass for one edited down to nothing.
    if (!card.error.empty()) return Side::Unreadable;
    return card.fields == entry.fields ? Side::Unchanged : Side::Changed;
  }

  Side ContactSide(int r, const SyncEntry& entry) const {
    if (r < 0) return Side::Gone;
    return directory.At(r) == entry.fields ? Side::Unchanged : Side::Changed;
  }

  // The card `c` replaced by `bytes` (removed when empty), kept first in the trash.
  CardWrite& Write(size_t c, std::string bytes) {
    // "REV-NAME", the name's end kept where the whole would not fit NAME_MAX.
    const std::string& name = files[c].name;
    // The 1 is the hyphen. With a NAME_MAX of 255 and a `rev` of 16 bytes, 238 are left, so a name
    // of 250 bytes loses its first 12. `rev` must be shorter than NAME_MAX, or the unsigned
    // subtraction wraps.
    const size_t room = NAME_MAX - rev.size() - 1;
    const std::string kept_as = rev + "-" + (name.size() > room ? name.substr(name.size() - room) : name);
    CardWrite write{name, std::move(bytes), kept_as, files[c].bytes, files[c].stamp, false, {}, {}, {}};
    plan.card_writes.push_back(std::move(write));
    // The reference holds only until the next push to `card_writes`, so callers fill in the undo
    // fields before another card is planned.
    return plan.card_writes.back();
  }

  void CarryOut(size_t e);
  void Merge(const SyncEntry& entry, size_t c, int r);
  void AddBack(const SyncEntry& entry, size_t c);
  void TakeIn(size_t c);
  void MakeMissingCards();
};

// An entry outlives the sync only if its branch pushes it to `plan.entries`. The index is -1 for a
// missing card or contact, and the branches cast it unchecked, so the rule must choose an action
// only when the sides it uses exist.
void Planner::CarryOut(size_t e) {
  const SyncEntry& entry = entries[e];
  const int c = pairing.entry_card[e];
  const int r = pairing.entry_contact[e];
  switch (EntryRule(CardSide(c, entry), ContactSide(r, entry))) {
    case EntryAction::LeaveAlone:
      Note(SyncNote::CardUnreadable, files[static_cast<size_t>(c)].name, {}, {},
           cards[static_cast<size_t>(c)].error);
      // The entry keeps its old fields, so once the card can be read again, whatever changed on
      // either side since then still shows. Only the file name follows the card.
      plan.entries.push_back({files[static_cast<size_t>(c)].name, entry.uid, entry.fields});
      if (r >= 0) has_card[static_cast<size_t>(r)] = true;
      break;
    case EntryAction::Merge:
      Merge(entry, static_cast<size_t>(c), r);
      break;
    case EntryAction::DeleteContact:
      directory.Delete(r);
      ++plan.counts.deleted;
      break;
    case EntryAction::KeepWithNewCard:
      // Leaving `has_card` false is what brings the new card: MakeMissingCards finds the contact
      // without one, and remembers it under the new file.
      Note(SyncNote::ContactKeptWithNewCard, entry.file, directory.At(r));
      break;
    case EntryAction::DeleteCard: {
      const std::string& file = files[static_cast<size_t>(c)].name;
      CardWrite& write = Write(static_cast<size_t>(c), {});
      // No entry is kept for a card to be removed; this one returns to the state if the card turns
      // out to have changed before the removal.
      write.entry_before = SyncEntry{file, entry.uid, entry.fields};
      // Pushed directly because Note leaves the last member, here the name in the trash, empty.
      plan.events.push_back({SyncNote::CardDeleted,
                             file,
                             entry.fields,
                             {},
                             CardExtras(cards[static_cast<size_t>(c)]),
                             write.kept_as});
      ++plan.counts.cards_deleted;
      break;
    }
    case EntryAction::AddBack:
      AddBack(entry, static_cast<size_t>(c));
      break;
    case EntryAction::Forget:
      break;
  }
}

// A three-way merge with the entry's fields as the common ground. Say entry and card hold tel 1
// and the contact tel 2, and the merge gives 2: that differs from the card, so the card is
// rewritten, while the contact already has it and stays.
void Planner::Merge(const SyncEntry& entry, size_t c, int r) {
  const CardRead& card = cards[c];
  const std::string& file = files[c].name;  // where the card is now
  // A copy, since Replace below changes the row while the old values are still needed for the undo
  // lists and a conflict.
  const ContactFields peoplex = directory.At(r);
  const MergedFields merged = MergeFields(peoplex, entry.fields, card.fields);
  has_card[static_cast<size_t>(r)] = true;
  // A change that would make this contact the same as another is carried to neither side. The
  // entry keeps its old fields, so the next sync meets the difference again.
  if (merged.fields != peoplex && directory.Holds(merged.fields, r)) {
    Note(SyncNote::ChangeNotCarried, file, merged.fields);
    plan.entries.push_back({file, entry.uid, entry.fields});
    return;
  }
  ContactFields written = merged.fields;
  CardWrite* write = nullptr;
  if (merged.fields != card.fields) {
    std::string bytes = RewrittenCard(files[c].bytes, card, card.fields, merged.fields, rev);
    const CardRead back = ReadCard(bytes);
    // What the new card gives back goes into the contact and the entry. Otherwise a value the card
    // cannot hold exactly would look like an edit at the next sync.
    if (back.error.empty()) written = back.fields;
    write = &Write(c, std::move(bytes));
    write->entry_before = SyncEntry{file, entry.uid, entry.fields};
    ++plan.counts.cards_changed;
  }
  if (written != peoplex) {
    directory.Replace(r, written);
    ++plan.counts.changed;
    // Without a card write there is nothing that could be undone later, so the lists are filled
    // only beside one.
    if (write != nullptr) {
      write->contacts_added.push_back(written);
      write->contacts_removed.push_back(peoplex);
    }
  }
  if (merged.conflict) {
    ++plan.counts.conflicts;
    // After a conflict the row holds `written`, and the contact's own version is added as a
    // separate contact, without a card so far. This must follow Replace: before it, the row itself
    // would still hold those values and count as already there.
    switch (Add(peoplex, false)) {
      case Addition::AlreadyThere:
        Note(SyncNote::ConflictPeoplexEqualsAnother, file, written, peoplex);
        break;
      case Addition::Full:
        Note(SyncNote::ConflictPeoplexNotKept, file, written, peoplex);
        break;
      case Addition::Added:
        Note(SyncNote::ConflictPeoplexKept, file, written, peoplex);
        if (write != nullptr) write->contacts_added.push_back(peoplex);
        break;
    }
  }
  // The card's own UID wins; the entry's serves when the card has none.
  plan.entries.push_back({file, card.uid.empty() ? entry.uid : card.uid, written});
}

// The card's values become a contact again. Only when that contact is added is the card
// remembered; otherwise the file stays in the folder without an entry.
void Planner::AddBack(const SyncEntry& entry, size_t c) {
  const CardRead& card = cards[c];
  const std::string& file = files[c].name;
  switch (Add(card.fields, true)) {
    case Addition::AlreadyThere:
      Note(SyncNote::CardKeptEqualsContact, file, card.fields);
      break;
    case Addition::Full:
      ++plan.counts.left_out;
      Note(SyncNote::CardNotAddedBack, file, card.fields);
      break;
    case Addition::Added:
      plan.entries.push_back({file, card.uid.empty() ? entry.uid : card.uid, card.fields});
      Note(SyncNote::CardAddedBack, file, card.fields);
      break;
  }
}

// A card the last sync did not know.
void Planner::TakeIn(size_t c) {
  const CardRead& card = cards[c];
  const std::string& file = files[c].name;
  if (!card.error.empty()) return Note(SyncNote::NewCardUnreadable, file, {}, {}, card.error);
  // A card paired with an existing contact needs only an entry. Marking the contact keeps
  // MakeMissingCards from giving it a second card.
  if (pairing.new_card_contact[c] >= 0) {
    plan.entries.push_back({file, card.uid, card.fields});
    has_card[static_cast<size_t>(pairing.new_card_contact[c])] = true;
    return;
  }
  if (card.fields.Empty()) return Note(SyncNote::NewCardEmpty, file);
  switch (Add(card.fields, true)) {
    case Addition::AlreadyThere:
      Note(SyncNote::NewCardAlreadyThere, file, card.fields);
      break;
    case Addition::Full:
      // RunSync turns this count into the LeftOut outcome. With no entry kept, the card is still
      // unknown to the state at the next sync.
      ++plan.counts.left_out;
      Note(SyncNote::NewCardLeftOut, file, card.fields);
      break;
    case Addition::Added:
      plan.entries.push_back({file, card.uid, card.fields});
      for (const std::string& change : card.changes)
        Note(SyncNote::NewCardChanged, file, card.fields, {}, change);
      break;
  }
}

// Each contact without a card gets one, named after a UID derived from it that no card has.
void Planner::MakeMissingCards() {
  // Holds both the file names and the UIDs with ".vcf" added, as a new card uses one text for
  // both. Cards about to be removed keep their names reserved too, so no new card lands on one.
  std::set<std::string> taken_names;
  for (const VdirFile& file : files) taken_names.insert(file.name);
  for (const CardRead& card : cards) taken_names.insert(card.uid + ".vcf");
  for (int r = 0; r < directory.Size(); ++r) {
    if (directory.IsDeleted(r) || has_card[static_cast<size_t>(r)]) continue;
    const std::string derived = DerivedUid(directory.At(r));
    std::string uid = derived;
    // If the derived UID is taken, "-2" is tried, then "-3" and so on. Two equal contacts without
    // cards thus get different files.
    for (int k = 2; taken_names.count(uid + ".vcf") > 0; ++k) uid = derived + "-" + std::to_string(k);
    const std::string file = uid + ".vcf";
    taken_names.insert(file);
    std::string bytes = NewCard(directory.At(r), uid, rev);
    const CardRead back = ReadCard(bytes);
    // Nothing is replaced, so there is no trash name and no earlier entry: an undo simply forgets
    // the file. The bytes are moved here, so they must be read back before this.
    CardWrite write{file, std::move(bytes), {}, {}, {}, true, {}, {}, {}};
    if (back.error.empty() && back.fields != directory.At(r)) {
      Note(SyncNote::NewCardGivesBack, file, directory.At(r), back.fields);
      write.contacts_added.push_back(back.fields);
      // Recorded before Replace, after which the row no longer holds the old values. The UID stays
      // the one derived from them.
      write.contacts_removed.push_back(directory.At(r));
      directory.Replace(r, back.fields);
    }
    plan.entries.push_back({file, uid, directory.At(r)});
    plan.card_writes.push_back(std::move(write));
    ++plan.counts.cards_added;
  }
}

}  // namespace

// The zero bytes keep the fields apart, so that "ab" with "c" and "a" with "bc" give different
// keys. The two 64-bit hashes are spelt out whole as 8-4-4-4-12 hex digits: a first hash of
// 0x0123456789abcdef begins the text with 01234567-89ab-cdef. That is 36 characters, within the
// buffer.
std::string DerivedUid(const ContactFields& contact) {
  const std::string key = contact.name + '\0' + contact.city + '\0' + contact.address + '\0' + contact.tel;
  const uint64_t first = Fnv1a(key, 14695981039346656037ull);
  const uint64_t second = Fnv1a(key, first ^ 0x9E3779B97F4A7C15ull);
  char text[40];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(first >> 32),
                static_cast<unsigned>((first >> 16) & 0xFFFF), static_cast<unsigned>(first & 0xFFFF),
                static_cast<unsigned>(second >> 48),
                static_cast<unsigned long long>(second & 0xFFFFFFFFFFFFull));
  return text;
}

// Gives one card per file in the same order, failures included, because the planner uses one index
// for both lists.
std::vector<CardRead> ReadCards(const std::vector<VdirFile>& files) {
  std::vector<CardRead> cards;
  for (const VdirFile& file : files) {
    CardRead card;
    card.error = file.error;
    cards.push_back(file.error.empty() ? ReadCard(file.bytes) : std::move(card));
  }
  return cards;
}

std::string MovedFolder(const SyncState& state, const std::string& folder,
                        const std::vector<CardRead>& cards) {
  std::set<std::string> uids;
  for (const CardRead& card : cards) {
    if (!card.uid.empty()) uids.insert(card.uid);
  }
  std::string moved;
  size_t most = 0;
  for (const auto& [other, entries] : state) {
    size_t known = 0;
    size_t found = 0;
    for (const SyncEntry& entry : entries) {
      known += entry.uid.empty() ? 0 : 1;
      found += uids.count(entry.uid);
    }
    // With 5 remembered UIDs, 3 found are enough (6 >= 5) and 2 are not (4 < 5). Entries without a
    // UID count on neither side, and on a tie the first folder in the state's order stays.
    if (other != folder && found > 0 && found * 2 >= known && found > most) {
      moved = other;
      most = found;
    }
  }
  return moved;
}

// A slash is not among the allowed characters, so "a/b" gets a hashed name and cannot point into
// another folder. 200 bytes plus ".vcf" also stay below the usual 255-byte limit for a name.
std::string CardFileName(const std::string& uid) {
  constexpr size_t kMaxSafeBytes = 200;
  const bool safe = !uid.empty() && uid.size() <= kMaxSafeBytes && uid[0] != '.' &&
                    std::all_of(uid.begin(), uid.end(), [](char c) {
                      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             std::string_view(".-_@+=").find(c) != std::string_view::npos;
                    });
  if (safe) return uid + ".vcf";
  char hash[24];
  std::snprintf(hash, sizeof hash, "%016llx",
                static_cast<unsigned long long>(Fnv1a(uid, 14695981039346656037ull)));
  return std::string("uid-") + hash + ".vcf";
}

SyncPlan PlanSync(const std::vector<ContactFields>& contacts, const std::vector<VdirFile>& files,
                  const std::vector<SyncEntry>& entries, const std::string& rev) {
  return PlanSync(contacts, files, ReadCards(files), entries, rev);
}

SyncPlan PlanSync(const std::vector<ContactFields>& contacts, const std::vector<VdirFile>& files,
                  std::vector<CardRead> cards, const std::vector<SyncEntry>& entries,
                  const std::string& rev) {
  Planner planner{files,
                  entries,
                  rev,
                  std::move(cards),
                  {},
                  Directory(contacts),
                  std::vector<bool>(contacts.size(), false),
                  {}};
  // Reads `planner.cards`, as the parameter has been moved from. The contact numbers it gives are
  // used as directory rows.
  planner.pairing = PairEntries(contacts, files, planner.cards, entries);
  // Entries go first, so contacts they delete are gone before unknown cards are added. Missing
  // cards come last, when `has_card` is settled for every row.
  for (size_t e = 0; e < entries.size(); ++e) planner.CarryOut(e);
  for (size_t c = 0; c < files.size(); ++c) {
    if (!planner.pairing.card_has_entry[c]) planner.TakeIn(c);
  }
  planner.MakeMissingCards();

  SyncPlan& plan = planner.plan;
  // In one order whatever the order they came in, so that a sync cut short and run again writes
  // the data file of one whole sync: by name, as Peoplex shows them, then by the other fields.
  plan.contacts = planner.directory.Contacts();
  std::sort(plan.contacts.begin(), plan.contacts.end());
  // A fixed order also keeps the state's text comparable: RunSync rewrites the state only when
  // that text differs from the old.
  std::sort(plan.entries.begin(), plan.entries.end(),
            [](const SyncEntry& a, const SyncEntry& b) { return a.file < b.file; });
  for (const SyncEvent& event : plan.events) plan.lines.push_back(ReportLine(event));
  // `plan` is a reference into the planner, so without the move the whole plan would be copied.
  return std::move(plan);
}

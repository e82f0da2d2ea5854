// The sync proper. A contact of the data file carries no identity, so each one is found again
// through the state: a contact equal to what the state remembers is unchanged; one equal to what
// its card says now already took the card's change; then a new card equal to a contact pairs with
// it (so a sync that was cut short after writing it does not write it twice); and last a contact
// that still has the remembered name, or number, or street and city, is that entry's contact,
// edited (the one agreeing in more fields first).
// Everything else in Peoplex is new, and every remembered entry left over was deleted there.
#include "convert/sync/sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>

#include "convert/io/contact_file.h"
#include "convert/io/data_folder.h"
#include "convert/io/input_file.h"
#include "convert/io/whole_file_write.h"
#include "convert/mapping/contact_mapping.h"
#include "convert/model/table_contacts.h"
#include "platform/files/file_replacement.h"
#include "platform/files/system_calls.h"
#include "store/contact_table.h"

namespace {

using Field = std::string ContactFields::*;
// The merge and the score both walk this table. A field missing here would come out of a merge
// blank.
constexpr Field kFields[] = {&ContactFields::name, &ContactFields::city, &ContactFields::address,
                             &ContactFields::tel};

std::string Quoted(const ContactFields& contact) { return "\"" + Utf8FromCodePage(contact.name) + "\""; }

std::string Described(const ContactFields& contact) {
  return "\"" + Utf8FromCodePage(contact.name) + "\", \"" + Utf8FromCodePage(contact.city) + "\", \"" +
         Utf8FromCodePage(contact.address) + "\", \"" + Utf8FromCodePage(contact.tel) + "\"";
}

// The basis is a parameter so that DerivedUid can run a second hash that starts from the result of
// the first.
uint64_t Fnv1a(std::string_view bytes, uint64_t basis) {
  uint64_t hash = basis;
  for (const char c : bytes) {
    // The cast matters where char is signed: a byte from 0x80 up would be sign-extended and flip
    // the upper bits too, giving other UIDs than on a platform with unsigned char.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

int EqualFieldCount(const ContactFields& a, const ContactFields& b) {
  int equal = 0;
  for (const Field field : kFields) equal += a.*field == b.*field ? 1 : 0;
  return equal;
}

// `exists` turns false on any read that does not succeed, not only for a missing file.
std::string TextOf(const std::string& path, bool& exists) {
  std::string text;
  int error_number = 0;
  exists = ReadFileText(path, text, error_number) == FileRead::Read;
  return text;
}

// The contacts as the plan builds them: those of the data file, marked when deleted, and those
// it adds, with whether each already has its card.
struct Records {
  // The four vectors share one index, and Add extends them together. A deleted record is marked
  // and not erased, so the indices held in entry_record and new_card_record stay valid throughout
  // the plan.
  std::vector<ContactFields> contacts;
  std::vector<bool> deleted;
  std::vector<bool> has_card;
  std::vector<bool> claimed;

  // Counts what the directory would hold at this point of the plan. A deletion planned earlier has
  // already made room for a later addition, so the order of the entries can decide what still
  // fits.
  int Live() const { return static_cast<int>(std::count(deleted.begin(), deleted.end(), false)); }
  // `except` is the index of the contact being compared, so that it does not match itself; -1
  // excepts none.
  bool EqualsAnother(const ContactFields& contact, int except) const {
    for (size_t r = 0; r < contacts.size(); ++r) {
      if (static_cast<int>(r) != except && !deleted[r] && contacts[r] == contact) return true;
    }
    return false;
  }
  int UnclaimedEqual(const ContactFields& contact) const {
    for (size_t r = 0; r < contacts.size(); ++r) {
      if (!claimed[r] && !deleted[r] && contacts[r] == contact) return static_cast<int>(r);
    }
    return -1;
  }
  // An added record counts as claimed from the start. `with_card` false leaves it to the loop near
  // the end of PlanSync that makes new cards.
  void Add(const ContactFields& contact, bool with_card) {
    contacts.push_back(contact);
    deleted.push_back(false);
    has_card.push_back(with_card);
    claimed.push_back(true);
  }
};

}  // namespace

// Depends on the four fields alone, so the same contact gets the same UID on each run. The zero
// bytes between the fields keep "ab" and "c" from hashing like "a" and "bc".
std::string DerivedUid(const ContactFields& contact) {
  const std::string key = contact.name + '\0' + contact.city + '\0' + contact.address + '\0' + contact.tel;
  const uint64_t first = Fnv1a(key, 14695981039346656037ull);
  const uint64_t second = Fnv1a(key, first ^ 0x9E3779B97F4A7C15ull);
  char text[40];
  // The two 64-bit hashes fill the 8-4-4-4-12 pattern completely: `first` gives 32, 16 and 16
  // bits, `second` its top 16 and its low 48. That is 36 characters and the terminator, within the
  // 40 of `text`.
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(first >> 32),
                static_cast<unsigned>((first >> 16) & 0xFFFF), static_cast<unsigned>(first & 0xFFFF),
                static_cast<unsigned>(second >> 48),
                static_cast<unsigned long long>(second & 0xFFFFFFFFFFFFull));
  return text;
}

// Works out the whole sync in memory: it pairs entries, cards and contacts, settles each
// remembered entry, then the new cards, then the contacts still without a card. Nothing is written
// here; RunSync carries out the card writes, contacts and entries returned.
SyncPlan PlanSync(const std::vector<ContactFields>& contacts, const std::vector<VdirFile>& files,
                  const std::vector<SyncEntry>& entries, const std::string& rev) {
  SyncPlan plan;
  Records records{contacts, std::vector<bool>(contacts.size(), false),
                  std::vector<bool>(contacts.size(), false), std::vector<bool>(contacts.size(), false)};
  std::vector<CardRead> cards;
  for (const VdirFile& file : files) cards.push_back(ReadCard(file.bytes));
  auto readable = [&](int c) { return c >= 0 && cards[static_cast<size_t>(c)].error.empty(); };

  const size_t entry_count = entries.size();
  std::vector<int> entry_card(entry_count, -1);
  std::vector<int> entry_record(entry_count, -1);
  std::vector<bool> card_taken(files.size(), false);
  for (size_t e = 0; e < entry_count; ++e) {
    for (size_t c = 0; c < files.size(); ++c) {
      // Cards are matched to entries by file name, and a card is taken once, so a second entry of
      // the same name finds no card.
      if (files[c].name == entries[e].file && !card_taken[c]) {
        entry_card[e] = static_cast<int>(c);
        card_taken[c] = true;
        break;
      }
    }
  }
  auto claim = [&](size_t e, int r) {
    entry_record[e] = r;
    records.claimed[static_cast<size_t>(r)] = true;
  };
  // Exact matches are claimed for all entries before any looser rule runs, so an edited contact
  // cannot take one that another entry remembers unchanged. With two equal entries and two equal
  // contacts, each entry claims one.
  for (size_t e = 0; e < entry_count; ++e) {
    const int r = records.UnclaimedEqual(entries[e].fields);
    if (r >= 0) claim(e, r);
  }
  for (size_t e = 0; e < entry_count; ++e) {
    if (entry_record[e] >= 0 || !readable(entry_card[e])) continue;
    const int r = records.UnclaimedEqual(cards[static_cast<size_t>(entry_card[e])].fields);
    if (r >= 0) claim(e, r);
  }
  std::vector<int> new_card_record(files.size(), -1);
  for (size_t c = 0; c < files.size(); ++c) {
    // An empty card is skipped because it would otherwise pair with a contact whose fields are all
    // blank.
    if (card_taken[c] || !cards[c].error.empty() || cards[c].fields.Empty()) continue;
    const int r = records.UnclaimedEqual(cards[c].fields);
    if (r < 0) continue;
    new_card_record[c] = r;
    records.claimed[static_cast<size_t>(r)] = true;
  }
  struct Candidate {
    int score;
    size_t entry;
    size_t record;
  };
  // Candidates are gathered for all pairs first and claimed afterwards, best score first, so that
  // the order of the entries does not let a weak match take a contact from a stronger one.
  std::vector<Candidate> candidates;
  for (size_t e = 0; e < entry_count; ++e) {
    if (entry_record[e] >= 0) continue;
    const ContactFields& was = entries[e].fields;
    for (size_t r = 0; r < records.contacts.size(); ++r) {
      if (records.claimed[r]) continue;
      const ContactFields& now = records.contacts[r];
      // The tests for empty fields are needed: two contacts without a telephone would otherwise
      // count as having the same number.
      const bool same_name = !was.name.empty() && was.name == now.name;
      const bool same_number = !was.tel.empty() && was.tel == now.tel;
      const bool same_place =
          !was.city.empty() && !was.address.empty() && was.city == now.city && was.address == now.address;
      if (same_name || same_number || same_place) candidates.push_back({EqualFieldCount(was, now), e, r});
    }
  }
  // Being stable, the sort leaves equal scores in the order of entry and then of contact, so the
  // same input gives the same pairing.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  for (const Candidate& candidate : candidates) {
    // The list still holds pairs whose entry or contact a better candidate has taken meanwhile. If
    // entry 0 scores 3 and entry 1 scores 1 for the same contact, entry 0 gets it and entry 1 goes
    // on to its next candidate.
    if (entry_record[candidate.entry] >= 0 || records.claimed[candidate.record]) continue;
    claim(candidate.entry, static_cast<int>(candidate.record));
  }

  // Settles each entry by which of its card and contact were found. When both are gone no branch
  // applies, and the entry is forgotten because it is not put into the plan.
  for (size_t e = 0; e < entry_count; ++e) {
    const SyncEntry& entry = entries[e];
    const int c = entry_card[e];
    const int r = entry_record[e];
    const std::string where = entry.file + ": ";
    if (c >= 0 && !readable(c)) {
      plan.lines.push_back(where + "cannot read the card (" + cards[static_cast<size_t>(c)].error +
                           "); it and its contact are left as they are");
      // The entry is kept as it was, so once the card can be read again it is compared with the
      // same remembered values. Marking the contact as having a card keeps the last loop from
      // making it a second one.
      plan.entries.push_back(entry);
      if (r >= 0) records.has_card[static_cast<size_t>(r)] = true;
      continue;
    }
    if (c >= 0 && r >= 0) {
      const CardRead& card = cards[static_cast<size_t>(c)];
      // A copy, not a reference: the slot is overwritten with the merged contact below, and Add
      // may move the vector's storage, while Peoplex's version is still needed for the conflict.
      const ContactFields peoplex = records.contacts[static_cast<size_t>(r)];
      ContactFields merged;
      bool conflict = false;
      for (const Field field : kFields) {
        // With "1" remembered: Peoplex "1" and card "2" give "2"; Peoplex "3" and card "1" give
        // "3"; Peoplex "3" and card "2" give "2" and a conflict.
        if (peoplex.*field == entry.fields.*field) {
          merged.*field = card.fields.*field;
        } else if (card.fields.*field == entry.fields.*field || card.fields.*field == peoplex.*field) {
          merged.*field = peoplex.*field;
        } else {
          merged.*field = card.fields.*field;
          conflict = true;
        }
      }
      // Carrying the change would put two equal contacts into the directory. Card and contact are
      // both left alone, and the old entry is kept, so the next sync meets the same difference
      // again.
      if (merged != peoplex && records.EqualsAnother(merged, r)) {
        plan.lines.push_back(
            where + Quoted(merged) +
            ": the card's change is not carried, Peoplex holds a contact equal to it already");
        plan.entries.push_back(entry);
        records.has_card[static_cast<size_t>(r)] = true;
        continue;
      }
      // What the contact and the entry will hold. It follows what the rewritten card reads back
      // as, since a value the card cannot give back exactly would look like a change in the folder
      // at the next sync.
      ContactFields written = merged;
      if (merged != card.fields) {
        std::string bytes =
            RewrittenCard(files[static_cast<size_t>(c)].bytes, card, card.fields, merged, rev);
        const CardRead back = ReadCard(bytes);
        if (back.error.empty()) written = back.fields;
        plan.card_writes.push_back({entry.file, std::move(bytes)});
        ++plan.cards_changed;
      }
      if (written != peoplex) {
        records.contacts[static_cast<size_t>(r)] = written;
        ++plan.changed;
      }
      if (conflict) {
        ++plan.conflicts;
        std::string line =
            where + Quoted(written) + ": changed in Peoplex and in the folder; the card's version is kept";
        // Slot r already holds the merged contact by now, so no index is excepted: a match means
        // that Peoplex's version is still in the directory.
        if (records.EqualsAnother(peoplex, -1)) {
          line += ", Peoplex's (" + Described(peoplex) + ") equals another contact";
        } else if (records.Live() >= kMaxContacts) {
          line += ", Peoplex's (" + Described(peoplex) + ") is not kept: the directory holds 300";
        } else {
          // Added without a card, so the last loop gives Peoplex's version a card and an entry of
          // its own.
          records.Add(peoplex, false);
          ++plan.added;
          line += " and Peoplex's (" + Described(peoplex) + ") is kept as another contact";
        }
        plan.lines.push_back(line);
      }
      plan.entries.push_back({entry.file, card.uid.empty() ? entry.uid : card.uid, written});
      records.has_card[static_cast<size_t>(r)] = true;
    } else if (r >= 0) {
      // An untouched contact follows its card and is deleted. A changed one stays without a card
      // mark and gets a new card and entry below; the old entry is dropped in both cases.
      if (records.contacts[static_cast<size_t>(r)] == entry.fields) {
        records.deleted[static_cast<size_t>(r)] = true;
        ++plan.deleted;
      } else {
        plan.lines.push_back(
            where + Quoted(records.contacts[static_cast<size_t>(r)]) +
            ": the card was deleted, but the contact was changed in Peoplex; kept, with a new card");
      }
    } else if (c >= 0) {
      const CardRead& card = cards[static_cast<size_t>(c)];
      if (card.fields == entry.fields) {
        // Empty bytes ask RunSync to remove the file.
        plan.card_writes.push_back({entry.file, {}});
        ++plan.cards_deleted;
      } else if (records.EqualsAnother(card.fields, -1)) {
        plan.lines.push_back(
            where + Quoted(card.fields) +
            ": deleted in Peoplex but changed in the folder; the card is kept, and equals a contact");
      } else if (records.Live() >= kMaxContacts) {
        ++plan.left_out;
        plan.lines.push_back(
            where + Quoted(card.fields) +
            ": deleted in Peoplex but changed in the folder; not added back, the directory holds 300");
      } else {
        records.Add(card.fields, true);
        ++plan.added;
        plan.entries.push_back({entry.file, card.uid.empty() ? entry.uid : card.uid, card.fields});
        plan.lines.push_back(where + Quoted(card.fields) +
                             ": deleted in Peoplex but changed in the folder; added back");
      }
    }
  }

  // The order of the tests matters: a card already paired equals its own contact, so it must be
  // handled before the test for equal contacts, which would report it as already there. Of two
  // equal new cards, the first is added and the second then fails that test.
  for (size_t c = 0; c < files.size(); ++c) {
    if (card_taken[c]) continue;
    const CardRead& card = cards[c];
    const std::string where = files[c].name + ": ";
    if (!card.error.empty()) {
      plan.lines.push_back(where + "cannot read the card (" + card.error + "), not added");
    } else if (new_card_record[c] >= 0) {
      plan.entries.push_back({files[c].name, card.uid, card.fields});
      records.has_card[static_cast<size_t>(new_card_record[c])] = true;
    } else if (card.fields.Empty()) {
      plan.lines.push_back(where + "no name, city, address or telephone, not added");
    } else if (records.EqualsAnother(card.fields, -1)) {
      plan.lines.push_back(where + Quoted(card.fields) + ": already in the directory, not added");
    } else if (records.Live() >= kMaxContacts) {
      ++plan.left_out;
      plan.lines.push_back(where + Quoted(card.fields) + ": not added, the directory holds 300 contacts");
    } else {
      records.Add(card.fields, true);
      ++plan.added;
      plan.entries.push_back({files[c].name, card.uid, card.fields});
      for (const std::string& change : card.changes)
        plan.lines.push_back(where + Quoted(card.fields) + ": " + change);
    }
  }

  // Names a new card must avoid: the files in the folder, including unreadable ones and those
  // about to be deleted, and the UIDs of cards stored under some other name.
  std::set<std::string> taken_names;
  for (const VdirFile& file : files) taken_names.insert(file.name);
  for (const CardRead& card : cards) taken_names.insert(card.uid + ".vcf");
  for (size_t r = 0; r < records.contacts.size(); ++r) {
    if (records.deleted[r] || records.has_card[r]) continue;
    const std::string derived = DerivedUid(records.contacts[r]);
    std::string uid = derived;
    // If the derived UID is taken, "-2" is tried, then "-3", until a name is free. Each name
    // chosen joins the set, so two new cards of one run cannot share a file.
    for (int k = 2; taken_names.count(uid + ".vcf") > 0; ++k) uid = derived + "-" + std::to_string(k);
    taken_names.insert(uid + ".vcf");
    std::string bytes = NewCard(records.contacts[r], uid, rev);
    const CardRead back = ReadCard(bytes);
    // The contact takes the form its card gives back, for the same reason as in a merge: the two
    // sides must compare equal at the next sync.
    if (back.error.empty() && back.fields != records.contacts[r]) {
      plan.lines.push_back(uid + ".vcf: " + Quoted(records.contacts[r]) +
                           ": kept as its card gives it back, " + Described(back.fields));
      records.contacts[r] = back.fields;
    }
    plan.entries.push_back({uid + ".vcf", uid, records.contacts[r]});
    plan.card_writes.push_back({uid + ".vcf", std::move(bytes)});
    ++plan.cards_added;
  }

  for (size_t r = 0; r < records.contacts.size(); ++r) {
    if (!records.deleted[r]) plan.contacts.push_back(records.contacts[r]);
  }
  // A fixed order by file name, so that the order in which entries were settled does not show in
  // the stored state.
  std::sort(plan.entries.begin(), plan.entries.end(),
            [](const SyncEntry& a, const SyncEntry& b) { return a.file < b.file; });
  return plan;
}

// Checks and locks first, then reads, plans and writes: the cards, then the data file, then the
// state. The state goes last because it records what both sides hold; after a run cut short, the
// older state still lets the pairing recognise what was already carried over.
SyncRun RunSync(const std::string& data_file, const std::string& folder) {
  SyncRun run;
  // Takes the error by value, so that callers can pass run.error itself although it is assigned to
  // here.
  auto fail = [&run](SyncOutcome outcome, std::string error) {
    run.outcome = outcome;
    run.error = std::move(error);
    return run;
  };
  if (!MakeVdir(folder, run.error)) return fail(SyncOutcome::FolderUnusable, run.error);
  char absolute[PATH_MAX];
  // The resolved path is the key of the folder's entries in the state, so a relative path or a
  // symbolic link to the same folder finds the same entries.
  if (SysRealPath(folder.c_str(), absolute) != 0)
    return fail(SyncOutcome::FolderUnusable, "cannot find " + folder);
  if (!MakeFolderFor(data_file, run.error)) return fail(SyncOutcome::DataFileUnusable, run.error);

  // Two syncs of one data file at once would each write the state: the data folder's lock keeps
  // the second out, from before the data file is read until after the state is written.
  const int data_folder = SysOpen(FolderOf(data_file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (data_folder < 0) return fail(SyncOutcome::DataFileUnusable, "cannot open the folder of " + data_file);
  if (SysLockFolder(data_folder) != 0) {
    SysClose(data_folder);
    return fail(SyncOutcome::InUse, {});
  }
  // Closes the folder's descriptor on each return from here on, which on success is after the
  // state has been written.
  struct FolderLock {
    int fd;
    ~FolderLock() { SysClose(fd); }
  } folder_lock{data_folder};

  // A sync that brings nothing leaves a missing data file missing, so that Peoplex still greets
  // a first start as one.
  const bool data_file_existed = PathExists(data_file.c_str());
  // With no file to load, the table is emptied so that the plan does not start from contacts it
  // held before.
  if (!data_file_existed) SetTableContacts({});
  LockedDataFile file;
  const LockedOpen opened = data_file_existed ? OpenLockedDataFile(data_file, file, run.error)
                                              : CreateLockedDataFile(data_file, file, run.error);
  switch (opened) {
    case LockedOpen::Opened:
      break;
    case LockedOpen::InUse:
      return fail(SyncOutcome::InUse, {});
    case LockedOpen::Failed:
      return fail(SyncOutcome::DataFileUnusable, run.error);
  }
  const std::string state_path = SyncStatePath(data_file);
  RemoveLeftoverReplacements(state_path.c_str());
  SyncState state;
  std::vector<VdirFile> files;
  // State and folder are both read before the first card is written, so a failure here leaves the
  // cards as they were.
  if (!ReadSyncState(state_path, state, run.error)) {
    CloseUnchanged(file);
    return fail(SyncOutcome::DataFileUnusable, run.error);
  }
  if (!ReadVdir(absolute, files, run.error)) {
    CloseUnchanged(file);
    return fail(SyncOutcome::FolderUnusable, run.error);
  }
  const std::vector<ContactFields> contacts = TableContacts();
  // A folder not synced before gets an empty list of entries, so its cards and the contacts are
  // paired by equality alone or treated as new.
  run.plan = PlanSync(contacts, files, state[absolute], RevisionNow());

  for (const CardWrite& write : run.plan.card_writes) {
    const std::string path = std::string(absolute) + "/" + write.file;
    const bool written =
        write.bytes.empty() ? RemoveFile(path, run.error) : WriteWholeFile(path, write.bytes, run.error);
    if (!written) {
      // The cards written so far stay, while data file and state are untouched. The next run finds
      // those cards equal to contacts or to merged values and goes on from there.
      CloseUnchanged(file);
      return fail(SyncOutcome::FolderUnusable, run.error + "; run the sync again to finish it");
    }
  }
  if (run.plan.contacts != contacts) {
    SetTableContacts(run.plan.contacts);
    if (!SaveAndClose(file, run.error)) return fail(SyncOutcome::DataFileUnusable, run.error);
  } else {
    CloseUnchanged(file);
    // The file was made only to hold the lock during this run and is removed when there was
    // nothing to bring.
    if (!data_file_existed && contacts.empty()) SysUnlink(data_file.c_str());
  }
  // Only this folder's entries are replaced; those of other folders synced with the same data file
  // stay in the state.
  state[absolute] = run.plan.entries;
  bool state_exists = false;
  const std::string old_text = TextOf(state_path, state_exists);
  const std::string new_text = SyncStateText(state);
  const bool state_empty =
      std::all_of(state.begin(), state.end(), [](const auto& s) { return s.second.empty(); });
  // An unchanged state is not rewritten, and a missing one is not created just to say that no
  // folder has entries.
  if (new_text != old_text && (state_exists || !state_empty)) {
    if (!WriteWholeFile(state_path, new_text, run.error))
      return fail(SyncOutcome::DataFileUnusable, run.error);
  }
  // The sync is complete and saved at this point; the outcome only tells the caller that the full
  // directory kept some cards out.
  if (run.plan.left_out > 0) run.outcome = SyncOutcome::LeftOut;
  return run;
}

// Builds the closing line from the plan's counts. Changes of 1, 2 and 0 read "1 added, 2 changed",
// and a side without any reads "no change".
std::string SyncSummary(const SyncPlan& plan) {
  auto counts = [](int added, int changed, int deleted) {
    std::string text;
    auto put = [&text](int count, const char* what) {
      if (count == 0) return;
      text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + what;
    };
    put(added, "added");
    put(changed, "changed");
    put(deleted, "deleted");
    return text.empty() ? std::string("no change") : text;
  };
  const bool nothing =
      plan.added + plan.changed + plan.deleted + plan.cards_added + plan.cards_changed + plan.cards_deleted ==
      0;
  // A conflict or a card left out can occur with six zero counts and must still be told. Otherwise
  // the wording depends on whether report lines were printed.
  if (nothing && plan.conflicts == 0 && plan.left_out == 0)
    return plan.lines.empty() ? "Nothing to sync: both sides agree." : "Nothing changed.";
  std::string line = "Peoplex: " + counts(plan.added, plan.changed, plan.deleted) +
                     ". Cards: " + counts(plan.cards_added, plan.cards_changed, plan.cards_deleted) + ".";
  if (plan.conflicts > 0)
    line += " " + std::to_string(plan.conflicts) + (plan.conflicts == 1 ? " contact" : " contacts") +
            " changed on both sides.";
  if (plan.left_out > 0) line += " " + std::to_string(plan.left_out) + " left out (the directory holds 300).";
  return line;
}

// Returns one UID per contact, in the order given, so an exported contact carries the UID its
// synced card has. The contact must equal the remembered fields exactly; otherwise it gets a
// derived UID.
std::vector<std::string> ExportUids(const std::string& data_file,
                                    const std::vector<ContactFields>& contacts) {
  SyncState state;
  std::string error;
  ReadSyncState(SyncStatePath(data_file), state, error);
  std::vector<std::string> uids;
  for (const ContactFields& contact : contacts) {
    std::string uid;
    for (const auto& [folder, entries] : state) {
      for (const SyncEntry& entry : entries) {
        // The first match with a UID wins, in the order of the state's folders; a matching entry
        // whose UID is empty leaves the search open.
        if (uid.empty() && entry.fields == contact) uid = entry.uid;
      }
    }
    uids.push_back(uid.empty() ? DerivedUid(contact) : uid);
  }
  return uids;
}

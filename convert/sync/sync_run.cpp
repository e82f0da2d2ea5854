// The sync on the files: both sides and the state read under the data folder's lock, the plan
// made, and written in the order that lets a sync cut short be run again: the cards, the data
// file, the state.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "convert/io/contact_file.h"
#include "convert/io/data_folder.h"
#include "convert/io/input_file.h"
#include "convert/io/sync_trash.h"
#include "convert/io/whole_file_write.h"
#include "convert/mapping/vcard_card.h"
#include "convert/model/table_contacts.h"
#include "convert/sync/sync.h"
#include "platform/files/file_replacement.h"
#include "platform/files/system_calls.h"

namespace {

std::string TextOf(const std::string& path, bool& exists) {
  std::string text;
  int error_number = 0;
  exists = ReadRegularFile(path, text, error_number) == FileRead::Read;
  return text;
}

// Two syncs of one data file at once would each write the state: the data folder's lock keeps
// the second out, from before the data file is read until after the state is written.
struct FolderLock {
  int fd = -1;
  ~FolderLock() {
    if (fd >= 0) SysClose(fd);
  }
};

SyncOutcome LockDataFolder(const std::string& data_file, FolderLock& lock, std::string& error) {
  lock.fd = SysOpen(FolderOf(data_file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (lock.fd < 0) {
    error = "cannot open the folder of " + data_file;
    return SyncOutcome::DataFileUnusable;
  }
  return SysLockFolder(lock.fd) == 0 ? SyncOutcome::Done : SyncOutcome::InUse;
}

SyncOutcome OpenDataFile(const std::string& data_file, bool existed, LockedDataFile& file,
                         std::string& error) {
  const LockedOpen opened =
      existed ? OpenLockedDataFile(data_file, file, error) : CreateLockedDataFile(data_file, file, error);
  switch (opened) {
    case LockedOpen::Opened:
      return SyncOutcome::Done;
    case LockedOpen::InUse:
      return SyncOutcome::InUse;
    case LockedOpen::Failed:
      break;
  }
  return SyncOutcome::DataFileUnusable;
}

// The state's new text, empty when it is to stay as it is: unchanged, or not made at all while
// there is nothing to remember.
std::string NewStateText(const std::string& path, const SyncState& state) {
  bool state_exists = false;
  const std::string old_text = TextOf(path, state_exists);
  const std::string new_text = SyncStateText(state);
  const bool state_empty =
      std::all_of(state.begin(), state.end(), [](const auto& s) { return s.second.empty(); });
  return new_text == old_text || (!state_exists && state_empty) ? std::string() : new_text;
}

// A folder the state does not know whose cards are those of a folder synced before: moved, it
// takes over that folder's state; copied (the other is still there), it is refused, so that no
// contact is doubled.
bool TakeOverMovedFolder(SyncState& state, const std::string& folder, const std::vector<CardRead>& cards,
                         std::string& moved_from, std::string& error) {
  moved_from = state[folder].empty() ? MovedFolder(state, folder, cards) : std::string();
  if (moved_from.empty()) return true;
  if (PathExists(moved_from.c_str())) {
    error = "the cards of " + folder + " are those of " + moved_from +
            ", synced before and still there: sync that one, or move it away to sync this one in its place; "
            "nothing was written";
    return false;
  }
  state[folder] = state[moved_from];
  state.erase(moved_from);
  return true;
}

// Whether the card at `path` is still what the plan read (a new one: still missing).
bool StillAsRead(const std::string& path, const CardWrite& write) {
  struct stat info;
  if (SysStat(path.c_str(), &info, false) != 0) return errno == ENOENT && write.new_card;
  return !write.new_card && StampOf(info) == write.read_as;
}

// The plan without a card's part: the state keeps the entry it had, the contacts are as before.
void Undo(const CardWrite& write, SyncPlan& plan) {
  std::erase_if(plan.entries, [&](const SyncEntry& entry) { return entry.file == write.file; });
  if (write.entry_before) plan.entries.push_back(*write.entry_before);
  for (const ContactFields& added : write.contacts_added) {
    const auto found = std::find(plan.contacts.begin(), plan.contacts.end(), added);
    if (found != plan.contacts.end()) plan.contacts.erase(found);
  }
  for (const ContactFields& removed : write.contacts_removed) plan.contacts.push_back(removed);
  std::sort(plan.contacts.begin(), plan.contacts.end());
  std::sort(plan.entries.begin(), plan.entries.end(),
            [](const SyncEntry& a, const SyncEntry& b) { return a.file < b.file; });
}

// Saved when the sync changed its contacts; a file that was missing and gets none is not left
// behind empty, so that Peoplex still greets a first start as one.
bool SaveDataFile(const std::string& data_file, bool existed, const std::vector<ContactFields>& contacts,
                  const SyncPlan& plan, LockedDataFile& file, std::string& error) {
  std::vector<ContactFields> sorted = contacts;
  std::sort(sorted.begin(), sorted.end());
  if (plan.contacts != sorted) {
    SetTableContacts(plan.contacts);
    return SaveAndClose(file, error);
  }
  CloseUnchanged(file);
  if (!existed && contacts.empty()) SysUnlink(data_file.c_str());
  return true;
}

}  // namespace

bool WriteCardsStillAsRead(const std::string& folder, const std::string& trash, SyncPlan& plan,
                           std::string& error) {
  size_t done = 0;
  // What a failure leaves, in its message: the cards before it, not the data file or the state.
  auto failed = [&] {
    error += "; " + std::to_string(done) + " of the " + std::to_string(plan.card_writes.size()) +
             " card changes were made, the data file and the sync state were not written";
    return false;
  };
  for (const CardWrite& write : plan.card_writes) {
    const std::string path = folder + "/" + write.file;
    if (!StillAsRead(path, write)) {
      Undo(write, plan);
      ++plan.counts.left_for_next_sync;
      const SyncEvent event{SyncNote::CardChangedMeanwhile, write.file, {}, {}, {}, {}};
      plan.events.push_back(event);
      plan.lines.push_back(ReportLine(event));
      continue;
    }
    if (!write.kept_as.empty() && !KeepInTrash(trash, write.kept_as, write.old_bytes, error)) return failed();
    const bool written =
        write.bytes.empty() ? RemoveFile(path, error) : WriteWholeFile(path, write.bytes, error);
    if (!written) return failed();
    ++done;
  }
  return true;
}

SyncRun RunSync(const std::string& data_file, const std::string& folder) {
  SyncRun run;
  auto fail = [&run](SyncOutcome outcome, std::string error) {
    run.outcome = outcome;
    run.error = std::move(error);
    return run;
  };
  if (!MakeVdir(folder, run.error)) return fail(SyncOutcome::FolderUnusable, run.error);
  char absolute[PATH_MAX];
  if (SysRealPath(folder.c_str(), absolute) != 0)
    return fail(SyncOutcome::FolderUnusable, "cannot find " + folder);
  if (!MakeFolderFor(data_file, run.error)) return fail(SyncOutcome::DataFileUnusable, run.error);

  FolderLock folder_lock;
  const SyncOutcome locked = LockDataFolder(data_file, folder_lock, run.error);
  if (locked != SyncOutcome::Done) return fail(locked, run.error);

  const bool data_file_existed = PathExists(data_file.c_str());
  if (!data_file_existed) SetTableContacts({});
  LockedDataFile file;
  const SyncOutcome opened = OpenDataFile(data_file, data_file_existed, file, run.error);
  if (opened != SyncOutcome::Done) return fail(opened, run.error);
  const std::string state_path = SyncStatePath(data_file);
  RemoveLeftoverReplacements(state_path.c_str());
  SyncState state;
  std::vector<VdirFile> files;
  if (!ReadSyncState(state_path, state, run.error)) {
    CloseUnchanged(file);
    return fail(SyncOutcome::DataFileUnusable, run.error);
  }
  if (!ReadVdir(absolute, files, run.error)) {
    CloseUnchanged(file);
    return fail(SyncOutcome::FolderUnusable, run.error);
  }
  std::vector<CardRead> cards = ReadCards(files);
  std::string moved_from;
  if (!TakeOverMovedFolder(state, absolute, cards, moved_from, run.error)) {
    CloseUnchanged(file);
    return fail(SyncOutcome::FolderUnusable, run.error);
  }
  const std::vector<ContactFields> contacts = TableContacts();
  run.plan = PlanSync(contacts, files, std::move(cards), state[absolute], RevisionNow());
  if (!moved_from.empty()) {
    const SyncEvent moved{SyncNote::FolderMoved, absolute, {}, {}, moved_from, {}};
    run.plan.events.insert(run.plan.events.begin(), moved);
    run.plan.lines.insert(run.plan.lines.begin(), ReportLine(moved));
  }

  // A sync whose state cannot be written would carry its changes again at every sync: the data
  // folder must take the state's new file before anything else is written.
  state[absolute] = run.plan.entries;
  if (!NewStateText(state_path, state).empty() && !CanMakeFileBeside(state_path, run.error)) {
    CloseUnchanged(file);
    return fail(SyncOutcome::DataFileUnusable, run.error);
  }
  if (!WriteCardsStillAsRead(absolute, SyncTrashPath(data_file), run.plan, run.error)) {
    CloseUnchanged(file);
    return fail(SyncOutcome::FolderUnusable, run.error + "; run the sync again to finish it");
  }
  state[absolute] = run.plan.entries;  // without the part of any card changed meanwhile
  const std::string state_text = NewStateText(state_path, state);
  if (!SaveDataFile(data_file, data_file_existed, contacts, run.plan, file, run.error))
    return fail(SyncOutcome::DataFileUnusable, run.error);
  if (!state_text.empty() && !WriteWholeFile(state_path, state_text, run.error))
    return fail(SyncOutcome::DataFileUnusable, run.error);
  EmptyOldTrash(SyncTrashPath(data_file));
  if (run.plan.counts.left_out > 0) run.outcome = SyncOutcome::LeftOut;
  if (std::any_of(files.begin(), files.end(), [](const VdirFile& f) { return !f.error.empty(); }))
    run.outcome = SyncOutcome::CardsUnreadable;
  return run;
}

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
        if (uid.empty() && entry.fields == contact) uid = entry.uid;
      }
    }
    uids.push_back(uid.empty() ? DerivedUid(contact) : uid);
  }
  return uids;
}

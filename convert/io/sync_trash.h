// The sync's trash: every card the sync deletes or replaces is first kept whole in the hidden
// folder ".peoplex.sync-trash" beside the state, as "REV-NAME" (the time of the sync, then the
// card's file name), so that nothing of a phone's card is lost without a copy. It keeps the
// newest kMaxTrashCards of the last kTrashDays days.
#pragma once

#include <string>
#include <string_view>

constexpr const char kSyncTrashName[] = ".peoplex.sync-trash";
constexpr int kMaxTrashCards = 100;
constexpr int kTrashDays = 30;

// The trash folder beside the data file.
std::string SyncTrashPath(const std::string& data_file);

// Writes `bytes` whole as `name` in the trash folder, made (mode 0700) when missing. False with
// `error` set when it cannot: the card must then not be touched.
bool KeepInTrash(const std::string& trash_folder, const std::string& name, std::string_view bytes,
                 std::string& error);

// Removes the cards beyond the newest kMaxTrashCards, those kept more than kTrashDays ago, and the
// temporary files of keepings cut short.
// What cannot be removed stays.
void EmptyOldTrash(const std::string& trash_folder);

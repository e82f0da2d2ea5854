// The converter's side of the data file, on the store's record codec and the platform's file
// services and lock. Records are read and written exactly as Peoplex does, so that a file the
// converter wrote loads in Peoplex as if the contacts had been typed in.
#include "convert/io/contact_file.h"

#include <algorithm>
#include <vector>

#include "platform/files/file_lock.h"
#include "platform/files/file_replacement.h"
#include "platform/program/io_status.h"
#include "store/contact_table.h"
#include "store/data_file.h"

namespace {

// One record more than the table holds, so that a file that is too long can be told.
constexpr size_t kLargestReadBytes = static_cast<size_t>(kMaxContacts + 1) * kRecordSizeBytes;

bool DecodeRecords(const std::vector<uint8_t>& bytes, TableOrder order, const std::string& path,
                   std::string& error) {
  const size_t records = bytes.size() / kRecordSizeBytes;
  if (records > static_cast<size_t>(kMaxContacts)) {
    error = path + " holds more than " + std::to_string(kMaxContacts) +
            " contacts; Peoplex does not load it either";
    return false;
  }
  Count = static_cast<int16_t>(records);
  for (size_t r = 0; r < records; ++r) {
    uint8_t record[kRecordSizeBytes];
    std::copy(bytes.begin() + static_cast<long>(r * kRecordSizeBytes),
              bytes.begin() + static_cast<long>((r + 1) * kRecordSizeBytes), record);
    const int position =
        order == TableOrder::AsInTheFile ? static_cast<int>(r) + 1 : static_cast<int>(records - r);
    PutContact(ContactTable, position, DecodeRecord(record));
  }
  if (order == TableOrder::AsPeoplexLoads) SortByName();
  return true;
}

// What a failed replacement left, from the replacement's own result: only it knows whether the
// in-place rewrite had begun.
const char* WhatTheFileHolds(ReplacementResult result) {
  if (result == ReplacementResult::FailedInPlace)
    return "it was being rewritten in place and may hold only part of the contacts";
  if (result == ReplacementResult::ReplacedNotFlushed)
    return "the new contents are in place but may not survive a power loss";
  return "it is as it was";
}

std::string Failure(const std::string& what, const std::string& path) {
  return "cannot " + what + " " + path + ": " + IoCodeText(ProbeIo());
}

}  // namespace

std::string IoCodeText(int code) {
  return std::string(IoCodeMeaning(code)) + " (code " + std::to_string(code) + ")";
}

bool ReadDataFile(const std::string& path, TableOrder order, std::string& error) {
  Count = 0;
  std::vector<uint8_t> bytes(kLargestReadBytes);
  size_t size_bytes = 0;
  switch (ReadWholeFile(path.c_str(), bytes.data(), bytes.size(), size_bytes)) {
    case WholeFileRead::NotOpened:
    case WholeFileRead::Missing:
      if (!PathExists(path.c_str())) return true;
      error = "cannot open " + path;
      return false;
    case WholeFileRead::Unreadable:
      error = "cannot read " + path;
      return false;
    case WholeFileRead::Read:
      break;
  }
  bytes.resize(size_bytes);
  return DecodeRecords(bytes, order, path, error);
}

namespace {

// Takes the file's lock; then, and only then, no other replacement of it can be under way, so the
// temporary files that cut-short ones left are removed.
LockedOpen Lock(LockedDataFile& file, std::string& error) {
  switch (LockWholeFile(file.handle.fd)) {
    case FileLock::Taken:
      RemoveLeftoverReplacements(file.path.c_str());
      return LockedOpen::Opened;
    case FileLock::InUse:
      CloseFile(file.handle);
      return LockedOpen::InUse;
    case FileLock::Failed:
      break;
  }
  CloseFile(file.handle);
  error = "cannot lock " + file.path + " (its file system takes no locks)";
  return LockedOpen::Failed;
}

enum class OpenAs { Existing, CreatedWhenMissing };

LockedOpen OpenAndLock(const std::string& path, OpenAs how, LockedDataFile& file, std::string& error) {
  file.path = path;
  ProbeIo();
  if (how == OpenAs::Existing) {
    OpenFile(file.handle, path.c_str());
  } else {
    OpenOrCreateFile(file.handle, path.c_str());
  }
  if (!file.handle.is_open) {
    error = Failure(how == OpenAs::Existing ? "open" : "create", path);
    return LockedOpen::Failed;
  }
  return Lock(file, error);
}

}  // namespace

LockedOpen OpenLockedDataFile(const std::string& path, LockedDataFile& file, std::string& error) {
  const LockedOpen locked = OpenAndLock(path, OpenAs::Existing, file, error);
  if (locked != LockedOpen::Opened) return locked;
  const int64_t size_bytes = FileSizeBytes(file.handle);
  // Bytes past the last whole record are Peoplex's mark of a save cut short: a rewrite here would
  // erase it and keep what may be only part of the contacts, so the file is left for Peoplex.
  if (size_bytes >= 0 && size_bytes % kRecordSizeBytes != 0) {
    error = path + " ends in " + std::to_string(size_bytes % kRecordSizeBytes) +
            " bytes past its last whole record, the mark of a save of Peoplex cut short: it may hold only "
            "part of the contacts; start Peoplex, which names it, check them and quit (that save ends the "
            "mark); nothing was written";
    CloseFile(file.handle);
    return LockedOpen::Failed;
  }
  const auto wanted = static_cast<size_t>(std::min<int64_t>(size_bytes, kLargestReadBytes));
  std::vector<uint8_t> bytes(wanted - wanted % kRecordSizeBytes);
  SeekFile(file.handle, 0);
  if (!bytes.empty()) ReadRecord(file.handle, bytes.data(), static_cast<int>(bytes.size()));
  if (PendingIoStatus() != 0) {
    error = Failure("read", path);
    CloseFile(file.handle);
    return LockedOpen::Failed;
  }
  if (!DecodeRecords(bytes, TableOrder::AsPeoplexLoads, path, error)) {
    CloseFile(file.handle);
    return LockedOpen::Failed;
  }
  return LockedOpen::Opened;
}

LockedOpen CreateLockedDataFile(const std::string& path, LockedDataFile& file, std::string& error) {
  const LockedOpen locked = OpenAndLock(path, OpenAs::CreatedWhenMissing, file, error);
  if (locked != LockedOpen::Opened) return locked;
  if (FileSizeBytes(file.handle) != 0 || PendingIoStatus() != 0) {
    CloseFile(file.handle);
    ProbeIo();
    error = path + " was made by another program while the inputs were read; nothing was imported, try again";
    return LockedOpen::Failed;
  }
  return LockedOpen::Opened;
}

bool SaveAndClose(LockedDataFile& file, std::string& error) {
  ProbeIo();
  FileReplacement replacement;
  BeginReplacement(replacement, file.handle, file.path.c_str());
  uint8_t record[kRecordSizeBytes];
  for (int j = 1; j <= Count; ++j) {
    EncodeRecord(ContactAt(ContactTable, j), record);
    WriteReplacement(replacement, record, kRecordSizeBytes);
  }
  const ReplacementReport report = FinishReplacement(replacement, file.handle);
  const bool saved = !ReplacementFailed(report);
  if (!saved) {
    error = "cannot write " + file.path + ": " + ReplacementCauseText(report) + "; " +
            WhatTheFileHolds(report.result);
  }
  if (file.handle.is_open) CloseFile(file.handle);
  ProbeIo();
  return saved;
}

void CloseUnchanged(LockedDataFile& file) {
  if (file.handle.is_open) CloseFile(file.handle);
  ProbeIo();
}

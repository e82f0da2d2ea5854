// The data file "peoplex.dat" in the current directory: one program-wide handle with its lock, the
// 104-byte record layout, the reversed load and the whole-file save, each one call to the file
// services. It never checks the table's contents and reaches the disk only through the platform.
#include "store/data_file.h"

#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "platform/files/file.h"
#include "platform/files/file_lock.h"
#include "platform/files/file_replacement.h"
#include "platform/program/io_status.h"
#include "platform/program/program.h"
#include "store/contact_table.h"

namespace {

constexpr int kNameOffset = 0;
constexpr int kCityOffset = kNameOffset + 1 + NameText::kMaxLength;
constexpr int kAddressOffset = kCityOffset + 1 + CityText::kMaxLength;
constexpr int kTelOffset = kAddressOffset + 1 + AddressText::kMaxLength;
static_assert(kCityOffset == 29 && kAddressOffset == 52 && kTelOffset == 88);
static_assert(kTelOffset + 1 + TelText::kMaxLength == kRecordSizeBytes);

constexpr int kWholeFileBytes = kMaxContacts * kRecordSizeBytes;
static_assert(kWholeFileBytes <= kMaxReplacementBytes);

struct DataFileState {
  FileHandle file;
  bool in_use = false;
};

DataFileState Data;
FileHandle& DataFile = Data.file;
// The whole file's bytes, as loaded and as saved. Apart from the handle, whose closed state is not
// all zeros, so that they take no room in the program file.
std::array<uint8_t, kWholeFileBytes> FileContents;

// The length byte and all N character bytes in one copy of a fixed size, then the bytes behind the
// text set to zero: a few moves instead of a call to copy a text of any length into a cleared
// record.
template <int N>
void PutText(const BoundedText<N>& text, uint8_t* at) {
  static_assert(sizeof text == 1 + N, "a text is its length byte and its N characters");
  std::memcpy(at, &text, sizeof text);
  const int length = text.length <= N ? text.length : N;
  std::memset(at + 1 + length, 0, static_cast<size_t>(N - length));
}

// A length byte above N is cut down to N, as Assign does, so a damaged length never reads past
// the field. All N character bytes are copied in one move of a fixed size; those behind the
// length are never looked at (a save writes zeros there).
template <int N>
void TakeText(const uint8_t* at, BoundedText<N>& text) {
  text.length = at[0] <= N ? at[0] : static_cast<uint8_t>(N);
  std::memcpy(text.chars.data(), at + 1, N);
}

// The lock is the one thing that keeps a second Peoplex from saving over the first. A file system
// that takes no locks at all still lets the program run, as it did before there were locks; only
// under a lock of its own does the program remove what cut-short saves left, since without one
// another Peoplex may be saving right now.
bool TakeLock() {
  switch (LockWholeFile(DataFile.fd)) {
    case FileLock::Taken:
      RemoveLeftoverReplacements(kDataFileName);
      return true;
    case FileLock::Failed:
      return true;
    case FileLock::InUse:
      break;
  }
  Data.in_use = true;
  CloseFile(DataFile);
  SetIoStatus(kIoAccessDenied);
  return false;
}

const char* WhatTheOldFileHolds(ReplacementResult result) {
  switch (result) {
    case ReplacementResult::FailedInPlace:
      return "it was being rewritten in place and may hold only part of the contacts";
    case ReplacementResult::ReplacedNotFlushed:
      return "the new file is in place but may not survive a power loss";
    default:
      return "the previous file is kept";
  }
}

}  // namespace

void OpenDataFile() {
  NameIoSource(IoSource::File, kDataFileName);
  Data.in_use = false;
  OpenFile(DataFile, kDataFileName);
  if (DataFile.is_open) TakeLock();
}

bool DataFileInUse() { return Data.in_use; }

bool DataFileExists() { return PathExists(kDataFileName); }

void CreateDataFile() {
  Data.in_use = false;
  OpenOrCreateFile(DataFile, kDataFileName);
  if (DataFile.is_open && TakeLock()) EmptyFile(DataFile);
}

int32_t DataFileRecordCount() {
  const int64_t records = FileSizeBytes(DataFile) / kRecordSizeBytes;
  return records > INT32_MAX ? INT32_MAX : static_cast<int32_t>(records);
}

void TellDataFileShape() {
  const int64_t size_bytes = FileSizeBytes(DataFile);
  char path[kPathBytes];
  PathInCurrentFolder(kDataFileName, path, sizeof path);
  const int64_t records = size_bytes / kRecordSizeBytes;
  if (records > kMaxContacts) {
    TellUser("%s holds %lld records, more than the %d Peoplex can keep; nothing has been changed", path,
             static_cast<long long>(records), kMaxContacts);
    return;
  }
  const int64_t tail_bytes = size_bytes % kRecordSizeBytes;
  if (tail_bytes != 0) {
    TellUser(
        "%s ends with %lld bytes past its last whole record; they are left out, and the next save "
        "drops them",
        path, static_cast<long long>(tail_bytes));
  }
}

void LoadContacts(int32_t records) {
  assert(records >= 0 && records <= kMaxContacts && "refuse a file of more than 300 records before loading");
  Count = static_cast<int16_t>(records);
  if (records == 0) return;
  ReadFileAt(DataFile, 0, FileContents.data(), records * kRecordSizeBytes);
  CheckIo();
  // The file's first record lands at position n and its last at position 1.
  for (int i = 1; i <= records; ++i) {
    const auto* record = reinterpret_cast<const uint8_t(*)[kRecordSizeBytes]>(
        FileContents.data() + static_cast<size_t>(records - i) * kRecordSizeBytes);
    PutContact(ContactTable, i, DecodeRecord(*record));
  }
}

void SaveContacts() {
  for (int j = 1; j <= Count; ++j) {
    auto* record = reinterpret_cast<uint8_t(*)[kRecordSizeBytes]>(
        FileContents.data() + static_cast<size_t>(j - 1) * kRecordSizeBytes);
    EncodeRecord(ContactAt(ContactTable, j), *record);
  }
  FileReplacement replacement;
  BeginReplacement(replacement, DataFile, kDataFileName);
  WriteReplacement(replacement, FileContents.data(), Count * kRecordSizeBytes);
  const ReplacementReport report = FinishReplacement(replacement, DataFile);
  if (ReplacementFailed(report)) {
    TellUser("%s not saved: %s; %s", kDataFileName, ReplacementCauseText(report),
             WhatTheOldFileHolds(report.result));
  }
}

void CloseDataFile() { CloseFile(DataFile); }

void DeleteContact(int p) {
  assert(p >= 1 && p <= Count && "DeleteContact needs a position from 1 to Count");
  if (p < Count) CopyContact(ContactTable, Count, ContactTable, p);
  Count = static_cast<int16_t>(Count - 1);
  SortByName();
  SaveContacts();
}

// The bytes behind each text are written as zeros, so equal tables give equal files.
void EncodeRecord(const Contact& contact, uint8_t (&record)[kRecordSizeBytes]) {
  PutText(contact.Name, record + kNameOffset);
  PutText(contact.City, record + kCityOffset);
  PutText(contact.Address, record + kAddressOffset);
  PutText(contact.Tel, record + kTelOffset);
}

Contact DecodeRecord(const uint8_t (&record)[kRecordSizeBytes]) {
  Contact contact;
  TakeText(record + kNameOffset, contact.Name);
  TakeText(record + kCityOffset, contact.City);
  TakeText(record + kAddressOffset, contact.Address);
  TakeText(record + kTelOffset, contact.Tel);
  return contact;
}

// The data file "peoplex.dat" in the current directory: one program-wide handle, the 104-byte
// record layout, the reversed load and the whole-file save. It never checks the table's contents
// and reaches the disk only through the platform's file services.
#include "store/data_file.h"

#include <cassert>
#include <cstdint>
#include <cstring>

#include "platform/file.h"
#include "platform/file_replacement.h"
#include "platform/io_status.h"
#include "store/contact_table.h"

namespace {

constexpr int kNameOffset = 0;
constexpr int kCityOffset = kNameOffset + 1 + NameText::kMaxLength;
constexpr int kAddressOffset = kCityOffset + 1 + CityText::kMaxLength;
constexpr int kTelOffset = kAddressOffset + 1 + AddressText::kMaxLength;
static_assert(kCityOffset == 29 && kAddressOffset == 52 && kTelOffset == 88);
static_assert(kTelOffset + 1 + TelText::kMaxLength == kRecordSizeBytes);

FileHandle DataFile;

template <int N>
void PutText(const BoundedText<N>& text, uint8_t* at) {
  at[0] = text.length;
  std::memcpy(at + 1, text.chars.data(), text.length);
}

// Assign cuts a length byte above N down to N, so a damaged length never reads past the field.
template <int N>
void TakeText(const uint8_t* at, BoundedText<N>& text) {
  text.Assign(at + 1, at[0]);
}

void AssertPosition([[maybe_unused]] int position) {
  assert(position >= 1 && position <= kMaxContacts && "records map to table positions 1..300");
}

}  // namespace

void OpenDataFile() {
  NameIoSource(IoSource::File, kDataFileName);
  OpenFile(DataFile, kDataFileName);
}

bool DataFileExists() { return PathExists(kDataFileName); }

void CreateDataFile() { CreateFile(DataFile, kDataFileName); }

int32_t DataFileRecordCount() {
  const int64_t records = FileSizeBytes(DataFile) / kRecordSizeBytes;
  return records > INT32_MAX ? INT32_MAX : static_cast<int32_t>(records);
}

void LoadContacts(int32_t records) {
  assert(records >= 0 && records <= kMaxContacts && "refuse a file of more than 300 records before loading");
  Count = static_cast<int16_t>(records);
  uint8_t record[kRecordSizeBytes] = {};
  for (int i = 1; i <= records; ++i) {
    SeekFile(DataFile, static_cast<int64_t>(records - i) * kRecordSizeBytes);
    CheckIo();
    ReadRecord(DataFile, record, kRecordSizeBytes);
    CheckIo();
    DecodeRecord(record, i);
  }
}

void SaveContacts() {
  FileReplacement replacement;
  BeginReplacement(replacement, DataFile, kDataFileName);
  uint8_t record[kRecordSizeBytes];
  for (int j = 1; j <= Count; ++j) {
    EncodeRecord(j, record);
    WriteReplacement(replacement, record, kRecordSizeBytes);
  }
  FinishReplacement(replacement, DataFile);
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
void EncodeRecord(int position, uint8_t (&record)[kRecordSizeBytes]) {
  AssertPosition(position);
  std::memset(record, 0, sizeof record);
  PutText(ContactTable.Names[position], record + kNameOffset);
  PutText(ContactTable.Cities[position], record + kCityOffset);
  PutText(ContactTable.Addresses[position], record + kAddressOffset);
  PutText(ContactTable.Tels[position], record + kTelOffset);
}

void DecodeRecord(const uint8_t (&record)[kRecordSizeBytes], int position) {
  AssertPosition(position);
  TakeText(record + kNameOffset, ContactTable.Names[position]);
  TakeText(record + kCityOffset, ContactTable.Cities[position]);
  TakeText(record + kAddressOffset, ContactTable.Addresses[position]);
  TakeText(record + kTelOffset, ContactTable.Tels[position]);
}

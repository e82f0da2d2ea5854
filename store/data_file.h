// The data file "peoplex.dat": a plain sequence of 104-byte records, no header. It is opened once
// and locked for this program alone, read whole into the table, rewritten whole on every save, and
// closed at shutdown.
#pragma once

#include <cstdint>

#include "shared_constants.h"
#include "store/contact_table.h"

constexpr const char* kDataFileName = "peoplex.dat";
constexpr int kRecordSizeBytes = kRecordBytes;
static_assert(kRecordSizeBytes == 4 + kNameBytes + kCityBytes + kAddressBytes + kTelBytes,
              "a record is its four texts, each with its length byte");

// Opens the existing file for reading and writing and locks it (the start-up call site probes it).
// A file another Peoplex holds is not opened: code 5, and DataFileInUse() tells why. Once the lock
// is taken, the temporary files of saves that were cut short are removed.
void OpenDataFile();
bool DataFileInUse();
// True when something of that name exists, even if it could not be opened.
bool DataFileExists();
// Creates the file empty, opens it and locks it (unchecked); a file that another Peoplex created
// meanwhile is neither emptied nor opened (code 5, DataFileInUse()).
void CreateDataFile();
// Number of whole records in the open file; sets IoStatus (103 when not open).
int32_t DataFileRecordCount();
// Tells the user, at start, when the open file holds more records than the table takes, or bytes
// past its last whole record (which are not loaded, and which the next save drops).
void TellDataFileShape();
// Loads `records` records (at most 300) into positions 1..records, last record first, with one
// checked read of the file. Sets Count.
void LoadContacts(int32_t records);
// Rewrites the whole file from positions 1..Count with one write (none when the file already holds
// exactly those bytes); unchecked: a failure stays pending, and a line on standard error names it.
void SaveContacts();
// Closes the file; 103 when it is not open.
void CloseDataFile();

// Removes the contact at position p: the last contact fills its place, Count drops by one, then
// SortByName and SaveContacts. It asks nothing; a confirmation is the caller's.
void DeleteContact(int p);

// One contact as a record's bytes and back. Encoding writes zeros behind each text, so equal
// contacts give equal records; decoding reads a length byte above N as N.
void EncodeRecord(const Contact& contact, uint8_t (&record)[kRecordSizeBytes]);
Contact DecodeRecord(const uint8_t (&record)[kRecordSizeBytes]);

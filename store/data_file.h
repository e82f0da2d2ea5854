// The data file "peoplex.dat": a plain sequence of 104-byte records, no header. It is opened once,
// read whole into the table, rewritten whole on every save, and closed at shutdown.
#pragma once

#include <cstdint>

constexpr const char* kDataFileName = "peoplex.dat";
constexpr int kRecordSizeBytes = 104;

// Opens the existing file for reading and writing (the start-up call site probes it).
void OpenDataFile();
// True when something of that name exists, even if it could not be opened.
bool DataFileExists();
// Creates the file empty and opens it (unchecked).
void CreateDataFile();
// Number of whole records in the open file; sets IoStatus (103 when not open).
int32_t DataFileRecordCount();
// Loads `records` records (at most 300) into positions 1..records, last record first; each step is
// checked. Sets Count.
void LoadContacts(int32_t records);
// Rewrites the whole file from positions 1..Count; unchecked: a failure stays pending.
void SaveContacts();
// Closes the file; 103 when it is not open.
void CloseDataFile();

// Removes the contact at position p: the last contact fills its place, Count drops by one, then
// SortByName and SaveContacts. It asks nothing; a confirmation is the caller's.
void DeleteContact(int p);

// One record's bytes from / into position `position` of the table (tests and tools use these).
void EncodeRecord(int position, uint8_t (&record)[kRecordSizeBytes]);
void DecodeRecord(const uint8_t (&record)[kRecordSizeBytes], int position);

// The data folder in the browser's storage: the program's files live in memory, and what it saved
// reaches the browser's storage (IndexedDB) only through an explicit synchronisation.
#pragma once

// Before the program takes its next key and as it ends: when peoplex.dat differs from what was
// last made durable, the page writes the folder into the browser's storage (one transaction, so
// the storage holds the old file or the new one) and the program waits until it is done.
void FlushStorageIfChanged();
// What the folder holds as the program starts is what the storage holds.
void NoteStoredDataFile();

// A vCard folder (vdir) as vdirsyncer's filesystem storage and khard keep it: one card per file
// ending in ".vcf". Listing its cards and removing one; a card is written whole by WriteWholeFile
// (whole_file_write.h), so that the folder never holds a half-written card. Bytes only: what a
// card says is not its concern.
#pragma once

#include <string>
#include <vector>

#include "convert/io/input_file.h"

struct VdirFile {
  std::string name;  // the file's name in the folder, "UID.vcf"
  std::string bytes;
  std::string error;  // why the card could not be examined or read; empty when it was
  FileStamp stamp;    // what the file was when it was read
};

// The cards of the folder, sorted by name; a card that cannot be examined or read, or is not a
// regular file, is there with its error. Files of other extensions and hidden files are left
// alone, but the temporary files that card writes cut short left are removed. False with `error`
// set when the folder itself cannot be read.
bool ReadVdir(const std::string& folder, std::vector<VdirFile>& files, std::string& error);

// Makes the folder (mode 0700) when it is missing and its parent exists.
bool MakeVdir(const std::string& folder, std::string& error);

// Removes the file and flushes its folder; a file that is already gone is not an error.
bool RemoveFile(const std::string& path, std::string& error);

// The folder part of a path ("." for a bare name).
std::string FolderOf(const std::string& path);

// A vCard folder (vdir) as vdirsyncer's filesystem storage and khard keep it: one card per file
// ending in ".vcf". Listing its cards, and writing and removing one card at a time so that the
// folder never holds a half-written card. It reads and writes bytes; what a card says is not its
// concern.
#pragma once

#include <string>
#include <vector>

struct VdirFile {
  std::string name;  // the file's name in the folder, "UID.vcf"
  std::string bytes;
};

// The cards of the folder, sorted by name. Files of other extensions and hidden files are left
// alone, but the temporary files a cut-short write of ours left behind are removed. False with
// `error` set when the folder cannot be read.
bool ReadVdir(const std::string& folder, std::vector<VdirFile>& files, std::string& error);

// Removes the temporary files that writes of ours cut short left in the folder.
void RemoveLeftoverWrites(const std::string& folder);

// Makes the folder (mode 0700) when it is missing and its parent exists.
bool MakeVdir(const std::string& folder, std::string& error);

// Writes the whole file through a hidden temporary file in the same folder, flushed and renamed
// over the name, then flushes the folder: a reader sees the old bytes or the new ones, never a
// part. A file that exists keeps its permission bits; a new one is private to the user.
bool WriteFileWhole(const std::string& path, const std::string& bytes, std::string& error);

// Removes the file and flushes its folder; a file that is already gone is not an error.
bool RemoveFile(const std::string& path, std::string& error);

// The folder part of a path ("." for a bare name).
std::string FolderOf(const std::string& path);

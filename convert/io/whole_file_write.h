// Writing an output file of the converter whole or not at all: the bytes go to a hidden temporary
// file beside it, which is flushed and renamed over the old one, so that a failure or a kill at
// any instant leaves the earlier file as it was. Not for the data file, which has the store's own
// replacement and lock.
#pragma once

#include <string>
#include <string_view>

// Puts `bytes` at `path`: through `.NAME.peoplex-XXXXXX` beside the file a link leads to (so the
// link stays a link; NAME cut so that the temporary name fits NAME_MAX), with the old file's permission bits
// (a new file gets 0666 less the umask, but always 0600), the folder flushed after the rename; the hidden
// files that killed writes of it left are removed first. Something that is not a regular file (a pipe, a
// terminal, /dev/null) is written straight, as there is nothing to replace. False with `error` set, saying
// what `path` holds, when anything failed; no temporary file is then left.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error);

// True when a temporary file can be made beside `path` (and is removed again): what a whole write
// of it needs first. False with `error` set ("cannot write PATH: CAUSE; nothing was written").
bool CanMakeFileBeside(const std::string& path, std::string& error);

// True when `name` is a temporary name of a whole-file write, of any file; with `of_name`, of that
// file only. No other hidden file is ever taken for one.
bool IsTemporaryName(std::string_view name, std::string_view of_name = {});

// True when both names lead (through their links) to one and the same file.
bool SameFile(const std::string& a, const std::string& b);

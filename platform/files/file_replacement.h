// Rewriting a file whole without ever leaving it half-written: the new contents are gathered in
// memory, then go to a hidden temporary file next to the real one (next to a link's target, so that
// a link stays a link), which is flushed, given the old permission bits and renamed over it. Only
// when the folder refuses new files but the file itself is writable is it rewritten in place, and
// then only after its whole new length is reserved. Only the file that was opened is replaced.
// Failures set IoStatus; the report says what the old file holds afterwards.
#pragma once

#include "platform/files/replacement_contents.h"

// Puts the new contents in place with one write and leaves `current` open on them. If the name no
// longer leads to the file `current` was opened on, nothing is replaced and the code is 5. If the
// new file cannot be made, `current` is closed and the code set (103 once contents were written to
// it, as every later record operation on a closed file gives). After any other failure the old
// file is as it was, `current` stays open on it, no temporary file is left and the code stays set.
ReplacementReport FinishReplacement(FileReplacement& replacement, FileHandle& current);

// Removes the temporary files that replacements of `path` left behind when the process was killed
// half-way. Call it only while holding the file's lock, so that no other replacement is under way.
void RemoveLeftoverReplacements(const char* path);

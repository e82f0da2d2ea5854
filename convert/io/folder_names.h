// The names in an open folder, read through the gate, for the converter's sweeps and listings.
#pragma once

#include <string>
#include <vector>

// Every name of the folder open on `folder_fd` but "." and "..". False with errno set when the
// folder could not be read to its end; `names` then holds what was read.
bool FolderNames(int folder_fd, std::vector<std::string>& names);

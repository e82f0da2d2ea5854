// Where the installed Peoplex keeps its data file, and making that folder when an import needs
// it. The converter's own choice of file (--into, --from) bypasses this.
#pragma once

#include <string>

// $PEOPLEX_DIR/peoplex.dat when PEOPLEX_DIR is set and not empty, else
// ${XDG_DATA_HOME:-$HOME/.local/share}/peoplex/peoplex.dat. Empty when neither HOME nor the
// others are set.
std::string DefaultDataFilePath();

// Creates the folders leading to `file_path` that are missing, each with mode 0700. False with
// `error` set when one cannot be made.
bool MakeFolderFor(const std::string& file_path, std::string& error);

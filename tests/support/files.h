// The tests' one way to read a whole file, write one and list a folder. Bytes travel in a
// std::string; nothing here knows the program's file formats.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The whole file; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
// The whole file; nothing when it cannot be opened (a file that is there but empty gives "").
std::optional<std::string> ReadFileIfThere(const std::string& path);
// Creates or truncates the file and writes `bytes`; false when that fails.
bool WriteFileBytes(const std::string& path, std::string_view bytes);
// The lines of a text without their '\n'; a last line without one counts too.
std::vector<std::string> SplitLines(std::string_view text);
// Names in a folder, sorted, without "." and "..".
std::vector<std::string> FolderEntries(const std::string& path);
// The bytes as the program's decoders take them.
std::vector<uint8_t> AsBytes(std::string_view bytes);

// Reading one input of an import whole, a named file or standard input ("-"), through the gate
// of system calls, so that a read error is told with its cause instead of passing for the end of
// the input.
#pragma once

#include <string>

enum class FileRead { Read, Missing, Failed };

// The whole file at `path`, read through the gate. Missing when there is no such file; Failed with
// `error_number` set when it cannot be opened or read to its end.
FileRead ReadFileText(const std::string& path, std::string& bytes, int& error_number);

// False with `error` set ("cannot read NAME: CAUSE") when the input cannot be opened or read to
// its end, standard input closed at start included. A lack of memory throws std::bad_alloc.
bool ReadInputFile(const std::string& name, std::string& bytes, std::string& error);

// The Windows start folder: see start_folder.h.
#include "platform/win/start_folder.h"

#include <windows.h>

#include <cwchar>

#include "shared_constants.h"

namespace {

// Moves the process to a per-user data folder when it starts in the program's own folder without a
// data file, and frees a console nobody else uses. The current folder is changed last, after the
// checks, the folder's making and the copies, so an early return leaves it as it was.
constexpr const wchar_t* kDataFileName = L"PEOPLEX.DAT";
constexpr const wchar_t* kDataFolderName = L"Peoplex";
constexpr DWORD kPathChars = MAX_PATH * 4;

// The folder of the program's binary, with its last backslash; false when it cannot be told.
bool ProgramFolder(wchar_t* out) {
  const DWORD length = GetModuleFileNameW(nullptr, out, kPathChars);
  // A path that does not fit is cut and its length comes back as the full buffer size, so that
  // counts as failure.
  if (length == 0 || length >= kPathChars) return false;
  wchar_t* slash = std::wcsrchr(out, L'\\');
  if (slash == nullptr) return false;
  slash[1] = L'\0';
  return true;
}

bool SameFolder(const wchar_t* current, const wchar_t* program) {
  const size_t current_length = std::wcslen(current);
  size_t program_length = std::wcslen(program);
  if (program_length > 1 && program[program_length - 1] == L'\\' && current[current_length - 1] != L'\\') {
    --program_length;
  }
  return current_length == program_length &&
         CompareStringOrdinal(current, static_cast<int>(current_length), program,
                              static_cast<int>(program_length), TRUE) == CSTR_EQUAL;
}

}  // namespace

void EnterDataFolder() {
  if (GetFileAttributesW(kDataFileName) != INVALID_FILE_ATTRIBUTES) return;
  wchar_t current[kPathChars];
  wchar_t program[kPathChars];
  const DWORD current_length = GetCurrentDirectoryW(kPathChars, current);
  if (current_length == 0 || current_length >= kPathChars || !ProgramFolder(program)) return;
  if (!SameFolder(current, program)) return;
  wchar_t folder[kPathChars];
  const DWORD length = GetEnvironmentVariableW(L"APPDATA", folder, kPathChars);
  // The 2 covers the joining backslash and the ending null.
  if (length == 0 || length + std::wcslen(kDataFolderName) + 2 >= kPathChars) return;
  std::wcscat(folder, L"\\");
  std::wcscat(folder, kDataFolderName);
  if (!CreateDirectoryW(folder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return;
  for (const char* name : kRunTimeFileNames) {
    wchar_t from[kPathChars];
    wchar_t to[kPathChars];
    if (_snwprintf(from, kPathChars, L"%ls%hs", program, name) < 0 ||
        _snwprintf(to, kPathChars, L"%ls\\%hs", folder, name) < 0) {
      return;
    }
    CopyFileW(from, to, TRUE);  // a file of its own stays
  }
  SetCurrentDirectoryW(folder);
}

void LeaveOwnConsole() {
  DWORD processes[2];
  // The count includes this process, so 1 means no command prompt shares the console.
  if (GetConsoleProcessList(processes, 2) == 1) FreeConsole();
}

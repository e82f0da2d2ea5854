// The converter's default data folder on Windows: the one the Peoplex of the Start menu keeps its
// file in, %APPDATA%\Peoplex, given to the converter's own rule as PEOPLEX_DIR before anything
// else runs (the rule's HOME and XDG_DATA_HOME folders are Linux's). A PEOPLEX_DIR already set
// wins, as on Linux. Linked into the converter as its own object, as nothing calls it.
#include <stdlib.h>
#include <windows.h>

#include <cwchar>

namespace {

constexpr DWORD kPathChars = MAX_PATH * 8;

__attribute__((constructor(102))) void DefaultToTheStartMenusDataFolder() {
  if (GetEnvironmentVariableW(L"PEOPLEX_DIR", nullptr, 0) > 1) return;
  wchar_t folder[kPathChars];
  const DWORD length = GetEnvironmentVariableW(L"APPDATA", folder, kPathChars);
  if (length == 0 || length + 9 >= kPathChars) return;
  std::wcscat(folder, L"\\Peoplex");
  _wputenv_s(L"PEOPLEX_DIR", folder);  // the C library's copy of the environment, which getenv reads
}

}  // namespace

// Loads a run-time module from the folder of the program's own binary: the module's POSIX file
// name ("peoplex-window.so") is the Windows one with .dll in place of .so.
#include "platform/program/module_loader.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/program/program.h"

namespace {

char LoadFailure[512] = "";

// The file name with the Windows extension, in UTF-16.
bool WindowsModuleName(const char* file_name, wchar_t* out, size_t capacity) {
  char name[MAX_PATH];
  const size_t length = std::strlen(file_name);
  const bool posix_name = length > 3 && std::strcmp(file_name + length - 3, ".so") == 0;
  const int written =
      std::snprintf(name, sizeof name, "%.*s%s", static_cast<int>(posix_name ? length - 3 : length),
                    file_name, posix_name ? ".dll" : "");
  if (written < 0 || static_cast<size_t>(written) >= sizeof name) return false;
  return MultiByteToWideChar(CP_UTF8, 0, name, -1, out, static_cast<int>(capacity)) > 0;
}

}  // namespace

void* LoadModule(const char* file_name) {
  wchar_t path[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
  if (length == 0 || length >= MAX_PATH * 4) return nullptr;
  wchar_t* slash = wcsrchr(path, L'\\');
  if (slash == nullptr) return nullptr;
  const size_t folder_length = static_cast<size_t>(slash - path) + 1;
  if (!WindowsModuleName(file_name, path + folder_length, MAX_PATH * 4 - folder_length)) return nullptr;
  // Only the program's folder and the system's are searched for what the module needs.
  HMODULE module =
      LoadLibraryExW(path, nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) {
    const DWORD error = GetLastError();
    char reason[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, reason,
                   sizeof reason, nullptr);
    reason[std::strcspn(reason, "\r\n")] = '\0';
    std::snprintf(LoadFailure, sizeof LoadFailure, "%s: %s (error %lu)", file_name, reason,
                  static_cast<unsigned long>(error));
  }
  return module;
}

const char* ModuleLoadFailure() { return LoadFailure; }

void* ModuleSymbol(void* module, const char* name) {
  return module != nullptr ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name))
                           : nullptr;
}

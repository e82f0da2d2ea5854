// Loads a run-time module from the folder of the program's own binary.
#include "platform/program/module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/program/program.h"

namespace {

char LoadFailure[512] = "";

}  // namespace

void* LoadModule(const char* file_name) {
  char path[kPathBytes];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return nullptr;
  path[length] = '\0';
  char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return nullptr;
  const size_t folder_length = static_cast<size_t>(slash - path) + 1;
  if (folder_length + std::strlen(file_name) >= sizeof path) return nullptr;
  std::memcpy(path + folder_length, file_name, std::strlen(file_name) + 1);
  // Lazy binding: of the thousands of functions in the module's libraries (SDL and what it brings)
  // a run calls a few dozen, and binding them all up front costs milliseconds at every start. The
  // module is linked with --no-undefined, so nothing it needs is missing from the libraries it
  // names; a library that is missing altogether still fails here.
  void* module = dlopen(path, RTLD_LAZY | RTLD_LOCAL);
  if (module == nullptr) std::snprintf(LoadFailure, sizeof LoadFailure, "%s", dlerror());
  return module;
}

const char* ModuleLoadFailure() { return LoadFailure; }

void* ModuleSymbol(void* module, const char* name) {
  return module != nullptr ? dlsym(module, name) : nullptr;
}

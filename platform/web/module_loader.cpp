// A page loads no run-time modules: everything it needs is linked into the program, so every
// load fails with a reason the callers pass on.
#include "platform/program/module_loader.h"

void* LoadModule(const char*) { return nullptr; }

const char* ModuleLoadFailure() { return "a page loads no run-time modules"; }

void* ModuleSymbol(void*, const char*) { return nullptr; }

// Run-time modules: shared libraries that live beside the program's binary and are loaded only when
// the program needs what they hold (the window, the print queue), so that a run which does not use
// them maps none of their libraries.
#pragma once

// Loads `file_name` from the folder of the running binary; nullptr when it is missing or cannot be
// loaded. Loading the same module again gives the same handle.
void* LoadModule(const char* file_name);
// Why the last LoadModule failed, in the loader's words (the path included), or "".
const char* ModuleLoadFailure();
// The address of `name` in a loaded module, or nullptr.
void* ModuleSymbol(void* module, const char* name);

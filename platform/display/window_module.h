// What the window module offers the program: one entry point that hands out a table with a version
// and the module's display backend, the shape the print-queue module has too. The program loads the
// module by file name from its own folder and checks the version (platform/display/window_backend.h).
#pragma once

class DisplayBackend;

constexpr const char* kWindowModuleFileName = "peoplex-window.so";
constexpr const char* kWindowModuleEntryName = "PeoplexWindowModule";
// Raised whenever WindowModule, DisplayBackend or the events it hands over change shape.
constexpr int kWindowModuleInterfaceVersion = 4;

struct WindowModule {
  int version;  // kWindowModuleInterfaceVersion
  DisplayBackend* backend;
};

using WindowModuleEntry = const WindowModule* (*)();

// What the window module offers the program: one entry point that hands out its display backend.
// The program loads the module by file name from its own folder (platform/display/window_backend.h).
#pragma once

class DisplayBackend;

constexpr const char* kWindowModuleFileName = "peoplex-window.so";
constexpr const char* kWindowModuleEntryName = "PeoplexWindowBackend";
// Raised whenever DisplayBackend or the events it hands over change shape.
constexpr int kWindowModuleInterfaceVersion = 3;

using WindowModuleEntry = DisplayBackend* (*)(int interface_version);

// The one narrow border between the program's framebuffer and the thing that shows it.
// A backend shows the framebuffer and delivers input; it draws nothing of its own.
#pragma once

#include <cstdint>

#include "platform/framebuffer.h"

struct InputEvent {
  enum class Kind { None, Key, Break, Quit };
  Kind kind = Kind::None;
  // For Kind::Key: one byte (a character) or two (0 and a scan code).
  uint8_t bytes[2] = {0, 0};
  int byte_count = 0;
};

class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;
  // Opens the display; false when there is none (InitGraph then fails).
  virtual bool Open() = 0;
  virtual void Close() = 0;
  virtual void Present(const Framebuffer& frame) = 0;
  // The next input event. With `wait` the call sleeps until one arrives; without it, it returns an
  // event of Kind::None when nothing is there.
  virtual InputEvent NextInput(bool wait) = 0;
};

// The backend chosen by PEOPLEX_VIDEO: "headless" reads keys from standard input in the key
// notation; anything else (or unset) is the desktop window.
DisplayBackend& ActiveBackend();

DisplayBackend& HeadlessBackend();
DisplayBackend& WindowBackend();

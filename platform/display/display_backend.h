// The one narrow border between the program's framebuffer and the thing that shows it.
// A backend shows the framebuffer and hands over input events; it draws nothing of its own, takes
// no signals and applies no rule of the keyboard (Ctrl-Break's discarding lives in the key queue).
#pragma once

#include "platform/display/framebuffer.h"
#include "platform/text/key_codes.h"

// How the key queue takes a backend's input. A keyboard's keys are typed ahead of the program and
// Ctrl-Break discards those already typed, so the queue takes all that is there before it decides.
// A script is a sequence: each key is taken only when the program asks for one, so a Break or the
// end of the script acts exactly at its place.
enum class InputSource { Keyboard, Script };

enum class InputWait { UntilInput, No };

class DisplayBackend {
 public:
  // Opens the display; false when there is none (InitGraph then fails).
  virtual bool Open() = 0;
  // After a failed Open: why, in words for the user (for example the window system's own message).
  virtual const char* OpenFailure() const = 0;
  virtual void Close() = 0;
  virtual void Present(const Framebuffer& frame) = 0;
  virtual InputSource Source() const = 0;
  // The next input event. With InputWait::UntilInput the call sleeps until an event arrives or
  // `wake_fd` (when not negative) becomes readable; it then may return Kind::None. Without waiting
  // it returns Kind::None when nothing is there.
  virtual InputEvent NextInput(InputWait wait, int wake_fd) = 0;

 protected:
  // Backends live for the whole run and are never deleted through this interface, so it needs no
  // virtual destructor (nor the run-time library's operator delete that one would bring along).
  ~DisplayBackend() = default;
};

// The one translation from the page's keyboard events to the program's input: a DOM "keydown" in
// (its `key`, `code` and modifier flags), key bytes or Ctrl-Break out. The twin of the window's
// translation, with the same keys and the same code page letters; it has no side effects and
// needs no browser, so its table test runs natively.
#pragma once

#include "platform/text/key_codes.h"

// What the page hands over of one keydown event. `key` and `code` are the event's UTF-8 strings.
struct PageKeyEvent {
  const char* key = "";
  const char* code = "";
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  // AltGr is held: the layout makes a character of it, as the window leaves right Alt to the layout.
  bool alt_graph = false;
  bool repeat = false;
};

enum class PageAction { None, ToggleFullscreen };

struct PageInput {
  InputEvent event;  // Kind::None when the key means nothing to the program
  PageAction action = PageAction::None;
};

// A key that gives neither an event nor an action is left to the browser (Ctrl+digit, Ctrl+C,
// which copies, F5, Ctrl+R, Ctrl+L, F11, F12, and Shift+Tab, which leaves the screen for the
// buttons beside it).

PageInput TranslatePageKey(const PageKeyEvent& event);

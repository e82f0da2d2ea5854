// The page's key translation as a table: keydown events as the browser describes them (key, code,
// modifiers), and the key bytes, Ctrl-Break or action that come out. The same keys as the window's
// table, in the browser's words.
#include "platform/web/page_key_translation.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Bits that a row joins with |, so AltGr with the Ctrl and Alt reported beside it is 1 + 2 + 4 =
// 7. kRepeat is no modifier key but the mark of a held key's repeated keydown.
enum Modifier { kNone = 0, kCtrl = 1, kAlt = 2, kAltGraph = 4, kShift = 8, kRepeat = 16 };

// Each flag is set from its own bit and none implies another, so a row must name every modifier
// the browser would report.
PageKeyEvent Event(const char* key, const char* code, int modifiers) {
  PageKeyEvent event;
  event.key = key;
  event.code = code;
  event.ctrl = (modifiers & kCtrl) != 0;
  event.alt = (modifiers & kAlt) != 0;
  event.alt_graph = (modifiers & kAltGraph) != 0;
  event.shift = (modifiers & kShift) != 0;
  event.repeat = (modifiers & kRepeat) != 0;
  return event;
}

// "key 0 59", "break", "fullscreen", or "" for a key left to the browser.
std::string Describe(const PageInput& input) {
  // Tested before the event kind, so a toggle reads "fullscreen" whatever event comes with it.
  if (input.action == PageAction::ToggleFullscreen) return "fullscreen";
  switch (input.event.kind) {
    case InputEvent::Kind::Break:
      return "break";
    case InputEvent::Kind::Key: {
      std::string line = "key";
      // Bytes are written in decimal: F1 gives 0 and 59, and é, two bytes of UTF-8 in the event,
      // gives the single page byte 130.
      for (int b = 0; b < input.event.key.count; ++b) line += " " + std::to_string(input.event.key.bytes[b]);
      return line;
    }
    // Also the result for keys that mean nothing, such as Pause alone or the repeats of a held
    // Alt+Enter.
    case InputEvent::Kind::None:
      return "";
    // No row expects this word, so an event of another kind fails its row.
    default:
      return "other";
  }
}

struct Case {
  const char* what;
  // What the key types in the current layout, in UTF-8, or the name of a key that types nothing.
  const char* key;
  // The key's place on the keyboard, whatever the layout: Ctrl with "z" on KeyY gives 26, from the
  // letter typed, while Ctrl with a Cyrillic letter on KeyD falls back to the place and gives 4.
  const char* code;
  int modifiers;
  // In the wording of Describe, which must match exactly.
  const char* expected;
};

TEST(PageKeyTranslation, KeydownEventsBecomeTheWindowsKeys) {
  const Case cases[] = {
      {"typed letter", "a", "KeyA", kNone, "key 97"},
      {"shifted letter", "A", "KeyA", kShift, "key 65"},
      {"digit", "7", "Digit7", kNone, "key 55"},
      {"space", " ", "Space", kNone, "key 32"},
      {"code page letter", "\xC3\xA9", "Digit2", kNone, "key 130"},
      {"letter the page lacks: its base letter", "\xC5\x99", "KeyR", kNone, "key 114"},
      {"sign the page lacks: a question mark", "\xE2\x82\xAC", "KeyE", kAltGraph, "key 63"},
      {"Enter and keypad Enter", "Enter", "NumpadEnter", kNone, "key 13"},
      {"Backspace", "Backspace", "Backspace", kNone, "key 8"},
      {"Tab", "Tab", "Tab", kNone, "key 9"},
      {"Shift+Tab leaves the screen for the buttons", "Tab", "Tab", kShift, ""},
      {"Esc", "Escape", "Escape", kNone, "key 27"},
      {"F1", "F1", "F1", kNone, "key 0 59"},
      {"F10", "F10", "F10", kNone, "key 0 68"},
      {"F12, the developer tools, is left to the browser", "F12", "F12", kNone, ""},
      {"F11, the browser's full screen, too", "F11", "F11", kNone, ""},
      {"F5, reload, too", "F5", "F5", kNone, ""},
      {"Ctrl+R, reload, too", "r", "KeyR", kCtrl, ""},
      {"Ctrl+L, the address bar, too", "l", "KeyL", kCtrl, ""},
      {"cursor up", "ArrowUp", "ArrowUp", kNone, "key 0 72"},
      {"Delete", "Delete", "Delete", kNone, "key 0 83"},
      {"Page Down", "PageDown", "PageDown", kNone, "key 0 81"},
      {"keypad digit without Num Lock moves", "ArrowUp", "Numpad8", kNone, "key 0 72"},
      {"keypad digit with Num Lock is its digit", "8", "Numpad8", kNone, "key 56"},
      {"Ctrl+letter", "d", "KeyD", kCtrl, "key 4"},
      {"Ctrl+letter of another layout: the letter it types", "z", "KeyY", kCtrl, "key 26"},
      {"Ctrl+letter whose key types no Latin letter: the letter's place", "\xD0\xB2", "KeyD", kCtrl, "key 4"},
      {"Ctrl+digit is left to the browser", "1", "Digit1", kCtrl, ""},
      {"Alt+letter is its scan code", "m", "KeyM", kAlt, "key 0 50"},
      {"AltGr makes the layout's character", "@", "KeyQ", kCtrl | kAlt | kAltGraph, "key 64"},
      {"Ctrl+C copies: left to the browser, not Ctrl-Break", "c", "KeyC", kCtrl, ""},
      {"Ctrl+C of another layout: the letter it types", "c", "KeyJ", kCtrl, ""},
      {"Ctrl+Pause is Ctrl-Break", "Cancel", "Pause", kCtrl, "break"},
      {"Ctrl+ScrollLock too", "ScrollLock", "ScrollLock", kCtrl, "break"},
      {"Pause alone is nothing", "Pause", "Pause", kNone, ""},
      {"Alt+Enter toggles fullscreen, no key", "Enter", "Enter", kAlt, "fullscreen"},
      {"a held Alt+Enter toggles once", "Enter", "Enter", kAlt | kRepeat, ""},
      {"a shift key alone is nothing", "Shift", "ShiftLeft", kShift, ""},
      {"a dead key is nothing", "Dead", "BracketLeft", kNone, ""},
      {"an unknown key is nothing", "Unidentified", "", kNone, ""},
  };
  for (const Case& c : cases) {
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every failing row, each
    // named by its text.
    EXPECT_EQ(Describe(TranslatePageKey(Event(c.key, c.code, c.modifiers))), c.expected) << c.what;
  }
}

}  // namespace

// The page's keys as the window's: control characters and scan codes by the key's name, letters by
// the character the layout gives, Ctrl and Alt with a letter as the window makes them.
#include "platform/web/page_key_translation.h"

#include <cstring>

#include "platform/text/code_page_437.h"

namespace {

struct ScanCodeOfName {
  const char* name;
  uint8_t scan_code;
};

// The keypad's keys with Num Lock off arrive under these names too ("ArrowUp" from Numpad8).
constexpr ScanCodeOfName kNamedKeys[] = {
    {"Home", kScanHome},        {"ArrowUp", kScanUp}, {"PageUp", kScanPgUp},    {"ArrowLeft", kScanLeft},
    {"ArrowRight", kScanRight}, {"End", kScanEnd},    {"ArrowDown", kScanDown}, {"PageDown", kScanPgDn},
    {"Insert", kScanIns},       {"Delete", kScanDel},
};

bool Is(const char* text, const char* expected) { return std::strcmp(text, expected) == 0; }

uint8_t ScanCodeOf(const char* key) {
  if (key[0] == 'F' && key[1] >= '1' && key[1] <= '9') {
    const int number = key[2] == '\0' ? key[1] - '0' : (key[2] == '0' && key[3] == '\0' ? 10 : 0);
    if (number >= 1 && number <= 10) return FunctionKeyScanCode(number);
  }
  for (const ScanCodeOfName& entry : kNamedKeys) {
    if (Is(key, entry.name)) return entry.scan_code;
  }
  return 0;
}

uint8_t ControlCharacterOf(const char* key) {
  if (Is(key, "Enter")) return kKeyEnter;
  if (Is(key, "Backspace")) return kKeyBackspace;
  if (Is(key, "Tab")) return kKeyTab;
  if (Is(key, "Escape")) return kKeyEsc;
  return 0;
}

// The letter a..z the key gives in the layout, else the one printed where it sits; -1 for none.
int LetterOf(const PageKeyEvent& event) {
  const char* key = event.key;
  if (key[0] != '\0' && key[1] == '\0') {
    if (key[0] >= 'a' && key[0] <= 'z') return key[0] - 'a';
    if (key[0] >= 'A' && key[0] <= 'Z') return key[0] - 'A';
  }
  const char* code = event.code;
  if (std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && code[4] == '\0') {
    return code[3] - 'A';
  }
  return -1;
}

// Ctrl+Pause (which browsers name "Cancel"), and Ctrl+ScrollLock for keyboards without Pause, as
// in the window.
bool IsBreakKey(const PageKeyEvent& event) {
  if (!event.ctrl || event.alt_graph) return false;
  return Is(event.key, "Pause") || Is(event.key, "Cancel") || Is(event.code, "Pause") ||
         Is(event.key, "ScrollLock") || Is(event.code, "ScrollLock");
}

// The browser's keys that the program does not use: reload, the address bar, full screen, the
// developer tools, and Ctrl+C, which copies (the page copies the screen's text).
bool IsBrowserKey(const PageKeyEvent& event) {
  if (Is(event.key, "F5") || Is(event.key, "F11") || Is(event.key, "F12")) return true;
  if (!event.ctrl || event.alt_graph) return false;
  const int letter = LetterOf(event);
  return letter == 'C' - 'A' || letter == 'R' - 'A' || letter == 'L' - 'A';
}

// The one character of a key that types one, or 0: "Dead", "Shift" and the like are names.
uint32_t CharacterOf(const char* key) {
  const int size_bytes = static_cast<int>(std::strlen(key));
  if (size_bytes == 0) return 0;
  int at = 0;
  const uint32_t code_point = NextUtf8CodePoint(key, size_bytes, &at);
  return at == size_bytes ? code_point : 0;
}

PageInput KeyInput(KeyBytes key) {
  PageInput out;
  out.event.kind = InputEvent::Kind::Key;
  out.event.key = key;
  return out;
}

}  // namespace

PageInput TranslatePageKey(const PageKeyEvent& event) {
  PageInput out;
  const bool ctrl = event.ctrl && !event.alt_graph;
  const bool alt = event.alt && !event.alt_graph;
  if (IsBreakKey(event)) {
    out.event.kind = InputEvent::Kind::Break;
    return out;
  }
  if (IsBrowserKey(event)) return out;
  if (event.shift && Is(event.key, "Tab")) return out;
  if (alt && Is(event.key, "Enter")) {
    if (!event.repeat) out.action = PageAction::ToggleFullscreen;
    return out;
  }
  if (const uint8_t control = ControlCharacterOf(event.key); control != 0)
    return KeyInput(CharacterKey(control));
  if (const uint8_t scan_code = ScanCodeOf(event.key); scan_code != 0)
    return KeyInput(ExtendedKey(scan_code));
  if (ctrl || alt) {
    const int letter = LetterOf(event);
    if (letter < 0) return out;
    if (ctrl) return KeyInput(CharacterKey(CtrlLetterKey(static_cast<char>('A' + letter))));
    return KeyInput(ExtendedKey(kAltLetterScanCodes[letter]));
  }
  const uint8_t key = Cp437KeyOfTypedCharacter(CharacterOf(event.key));
  if (key == 0) return out;
  return KeyInput(CharacterKey(key));
}

// The translation of SDL key and text events into the program's key bytes, one pure function.
#include "platform/window/key_translation.h"

#include <SDL.h>

#include <cstring>

#include "platform/text/code_page_437.h"
#include "platform/text/key_codes.h"

namespace {

void Add(TranslatedInput& out, InputEvent::Kind kind, KeyBytes key = {}) {
  if (out.count >= kMaxEventsPerWindowEvent) return;
  out.events[out.count].kind = kind;
  out.events[out.count].key = key;
  ++out.count;
}

void AddKey(TranslatedInput& out, KeyBytes key) { Add(out, InputEvent::Kind::Key, key); }

struct ScanCodeOfKey {
  SDL_Keycode key;
  uint8_t scan_code;
};

constexpr ScanCodeOfKey kMovementKeys[] = {
    {SDLK_F11, kScanF11},     {SDLK_F12, kScanF12},       {SDLK_HOME, kScanHome},   {SDLK_UP, kScanUp},
    {SDLK_PAGEUP, kScanPgUp}, {SDLK_LEFT, kScanLeft},     {SDLK_RIGHT, kScanRight}, {SDLK_END, kScanEnd},
    {SDLK_DOWN, kScanDown},   {SDLK_PAGEDOWN, kScanPgDn}, {SDLK_INSERT, kScanIns},  {SDLK_DELETE, kScanDel},
};

// The keypad's keys as the cursor keys printed on them, while Num Lock is off.
constexpr ScanCodeOfKey kKeypadKeys[] = {
    {SDLK_KP_7, kScanHome},  {SDLK_KP_8, kScanUp},       {SDLK_KP_9, kScanPgUp}, {SDLK_KP_4, kScanLeft},
    {SDLK_KP_6, kScanRight}, {SDLK_KP_1, kScanEnd},      {SDLK_KP_2, kScanDown}, {SDLK_KP_3, kScanPgDn},
    {SDLK_KP_0, kScanIns},   {SDLK_KP_PERIOD, kScanDel},
};

// The scan code of a key without a character, or 0 when the key is none of those.
uint8_t ScanCodeOf(SDL_Keycode key, uint16_t modifiers) {
  if (key >= SDLK_F1 && key <= SDLK_F10) return FunctionKeyScanCode(1 + (key - SDLK_F1));
  for (const ScanCodeOfKey& entry : kMovementKeys) {
    if (entry.key == key) return entry.scan_code;
  }
  if ((modifiers & KMOD_NUM) != 0) return 0;
  for (const ScanCodeOfKey& entry : kKeypadKeys) {
    if (entry.key == key) return entry.scan_code;
  }
  return 0;
}

// The control character of a key that has one whatever the modifiers say, or 0.
uint8_t ControlCharacterOf(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return kKeyEnter;
    case SDLK_BACKSPACE:
      return kKeyBackspace;
    case SDLK_TAB:
      return kKeyTab;
    case SDLK_ESCAPE:
      return kKeyEsc;
    default:
      return 0;
  }
}

// Ctrl+Pause, and Ctrl+ScrollLock for keyboards without a Pause key.
bool IsBreakKey(const SDL_Keysym& keysym) {
  const bool is_pause = keysym.sym == SDLK_PAUSE || keysym.scancode == SDL_SCANCODE_PAUSE;
  const bool is_scroll_lock = keysym.sym == SDLK_SCROLLLOCK || keysym.scancode == SDL_SCANCODE_SCROLLLOCK;
  return (keysym.mod & KMOD_CTRL) != 0 && (is_pause || is_scroll_lock);
}

// The right Alt key is left to the keyboard layout (it is AltGr on many), so only the left Alt
// makes Alt+letter.
void TranslateKeyDown(const SDL_KeyboardEvent& event, KeyTranslationState& state, TranslatedInput& out) {
  const SDL_Keycode key = event.keysym.sym;
  const uint16_t modifiers = event.keysym.mod;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool left_alt = (modifiers & KMOD_LALT) != 0;
  state.drop_next_text = ctrl || left_alt;
  if (IsBreakKey(event.keysym)) {
    Add(out, InputEvent::Kind::Break);
    return;
  }
  const bool is_enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
  if ((modifiers & KMOD_ALT) != 0 && is_enter) {
    if (event.repeat == 0) out.action = WindowAction::ToggleFullscreen;
    return;
  }
  if (const uint8_t control = ControlCharacterOf(key); control != 0) {
    AddKey(out, CharacterKey(control));
    return;
  }
  if (const uint8_t scan_code = ScanCodeOf(key, modifiers); scan_code != 0) {
    AddKey(out, ExtendedKey(scan_code));
    return;
  }
  if (key >= SDLK_a && key <= SDLK_z) {
    const int letter = key - SDLK_a;
    if (ctrl) {
      AddKey(out, CharacterKey(CtrlLetterKey(static_cast<char>('A' + letter))));
    } else if (left_alt) {
      AddKey(out, ExtendedKey(kAltLetterScanCodes[letter]));
    }
  }
}

// A letter the code page lacks is typed as its base letter, as an import would take it ("ř" gives
// "r"); what has none gives "?". Control characters in a text event are no keys.
void TranslateText(const SDL_TextInputEvent& event, KeyTranslationState& state, TranslatedInput& out) {
  if (state.drop_next_text) {
    state.drop_next_text = false;
    return;
  }
  const int size_bytes = static_cast<int>(strnlen(event.text, sizeof event.text));
  int at = 0;
  while (at < size_bytes) {
    const uint8_t key = Cp437KeyOfTypedCharacter(NextUtf8CodePoint(event.text, size_bytes, &at));
    if (key != 0) AddKey(out, CharacterKey(key));
  }
}

}  // namespace

TranslatedInput TranslateWindowEvent(const SDL_Event& event, KeyTranslationState& state) {
  TranslatedInput out;
  switch (event.type) {
    case SDL_QUIT:
      Add(out, InputEvent::Kind::Quit);
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          Add(out, InputEvent::Kind::Quit);
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          out.action = WindowAction::Redraw;
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
      TranslateKeyDown(event.key, state, out);
      break;
    case SDL_TEXTINPUT:
      TranslateText(event.text, state, out);
      break;
    default:
      break;
  }
  return out;
}

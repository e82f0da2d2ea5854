#include "platform/window/key_translation.h"

#include <cstring>

#include "platform/code_page_437.h"
#include "platform/key_codes.h"

namespace {

void Add(TranslatedInput& out, InputEvent::Kind kind, KeyBytes key = {}) {
  if (out.count >= kMaxEventsPerWindowEvent) return;
  out.events[out.count].kind = kind;
  out.events[out.count].key = key;
  ++out.count;
}

void AddKey(TranslatedInput& out, KeyBytes key) { Add(out, InputEvent::Kind::Key, key); }

// The scan code of a key without a character, or 0 when the key is none of those. The keypad's
// digits act as the cursor keys printed on them while Num Lock is off.
uint8_t ScanCodeOf(SDL_Keycode key, uint16_t modifiers) {
  if (key >= SDLK_F1 && key <= SDLK_F10) return FunctionKeyScanCode(1 + (key - SDLK_F1));
  const bool keypad_moves = (modifiers & KMOD_NUM) == 0;
  switch (key) {
    case SDLK_F11:
      return kScanF11;
    case SDLK_F12:
      return kScanF12;
    case SDLK_HOME:
      return kScanHome;
    case SDLK_UP:
      return kScanUp;
    case SDLK_PAGEUP:
      return kScanPgUp;
    case SDLK_LEFT:
      return kScanLeft;
    case SDLK_RIGHT:
      return kScanRight;
    case SDLK_END:
      return kScanEnd;
    case SDLK_DOWN:
      return kScanDown;
    case SDLK_PAGEDOWN:
      return kScanPgDn;
    case SDLK_INSERT:
      return kScanIns;
    case SDLK_DELETE:
      return kScanDel;
    case SDLK_KP_7:
      return keypad_moves ? kScanHome : 0;
    case SDLK_KP_8:
      return keypad_moves ? kScanUp : 0;
    case SDLK_KP_9:
      return keypad_moves ? kScanPgUp : 0;
    case SDLK_KP_4:
      return keypad_moves ? kScanLeft : 0;
    case SDLK_KP_6:
      return keypad_moves ? kScanRight : 0;
    case SDLK_KP_1:
      return keypad_moves ? kScanEnd : 0;
    case SDLK_KP_2:
      return keypad_moves ? kScanDown : 0;
    case SDLK_KP_3:
      return keypad_moves ? kScanPgDn : 0;
    case SDLK_KP_0:
      return keypad_moves ? kScanIns : 0;
    case SDLK_KP_PERIOD:
      return keypad_moves ? kScanDel : 0;
    default:
      return 0;
  }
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

// A character the code page lacks gives no key.
void TranslateText(const SDL_TextInputEvent& event, KeyTranslationState& state, TranslatedInput& out) {
  if (state.drop_next_text) {
    state.drop_next_text = false;
    return;
  }
  const int size_bytes = static_cast<int>(strnlen(event.text, sizeof event.text));
  int at = 0;
  while (at < size_bytes) {
    const uint8_t character = Cp437FromUnicode(NextUtf8CodePoint(event.text, size_bytes, &at));
    if (character != 0) AddKey(out, CharacterKey(character));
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

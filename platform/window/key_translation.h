// The one translation from window events to the program's input: an SDL event in, key bytes and
// events out. Typed characters come from text events; keys without a character, control characters
// and Ctrl/Alt combinations come from key events. It has no side effects: what it asks of the
// window (a redraw, fullscreen) comes back as an action for the window to carry out.
#pragma once

#include <array>

#include "platform/display/display_backend.h"

union SDL_Event;  // SDL's own event type; only the translation itself needs its layout

// A key pressed with Ctrl or the left Alt is taken from its key event; the text event that the
// same key may bring next must then be dropped. The caller keeps this between events.
struct KeyTranslationState {
  bool drop_next_text = false;
};

enum class WindowAction { None, Redraw, ToggleFullscreen };

// One text input event carries at most 32 bytes of UTF-8, so at most 32 characters.
constexpr int kMaxEventsPerWindowEvent = 32;

struct TranslatedInput {
  std::array<InputEvent, kMaxEventsPerWindowEvent> events{};
  int count = 0;
  WindowAction action = WindowAction::None;
};

TranslatedInput TranslateWindowEvent(const SDL_Event& event, KeyTranslationState& state);

// The window's event translation as a table: SDL events made in memory, no window opened. Each
// case is one event (or a key event followed by its text event) and the key bytes, events and
// window action that come out.
#include "platform/window/key_translation.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs hand-built SDL events through TranslateWindowEvent and compares the outcome as plain text.
// The three builders fill in the fields that tell one event from another, a table row strings such
// events into a sequence, and Describe turns each TranslatedInput into lines that are joined for
// the row. All events of a row share one KeyTranslationState and the next row starts with a new
// one, so the order inside a row matters while the order of the rows does not.
SDL_Event KeyDown(SDL_Keycode key, uint16_t modifiers = KMOD_NONE,
                  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN, uint8_t repeat = 0) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = key;
  event.key.keysym.mod = modifiers;
  event.key.keysym.scancode = scancode;
  event.key.repeat = repeat;
  return event;
}

SDL_Event Text(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  // The copy stops one byte short of the array, which keeps the last byte free for the terminator,
  // and strncpy fills the rest with zeros after a shorter text. The longest text in the table
  // takes 8 bytes, since two of its six letters need two bytes each.
  std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
  return event;
}

SDL_Event WindowEvent(uint8_t what) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = what;
  return event;
}

// One line per output: "key 0 59", "break", "quit", and the action if any.
std::vector<std::string> Describe(const TranslatedInput& out) {
  std::vector<std::string> lines;
  for (int i = 0; i < out.count; ++i) {
    const InputEvent& event = out.events[i];
    switch (event.kind) {
      case InputEvent::Kind::Key: {
        std::string line = "key";
        // The count decides where a key ends, not a zero byte: an extended key starts with 0, so
        // F12 has to come out as "key 0 134".
        for (int b = 0; b < event.key.count; ++b) line += " " + std::to_string(event.key.bytes[b]);
        lines.push_back(line);
        break;
      }
      case InputEvent::Kind::Break:
        lines.push_back("break");
        break;
      case InputEvent::Kind::Quit:
        lines.push_back("quit");
        break;
      // No row expects "other", so an event of an unforeseen kind fails its row instead of going
      // unnoticed.
      default:
        lines.push_back("other");
        break;
    }
  }
  // The action is kept apart from the events and is listed after them. With no events and neither
  // of these two actions the result is empty.
  if (out.action == WindowAction::Redraw) lines.push_back("redraw");
  if (out.action == WindowAction::ToggleFullscreen) lines.push_back("fullscreen");
  return lines;
}

struct Case {
  const char* what;
  std::vector<SDL_Event> events;  // translated in order with one state, outputs joined
  // An empty list is a check too: the row's events must give no key, no break and no action.
  std::vector<std::string> expected;
};

TEST(KeyTranslation, WindowEventsBecomeTheProgramsKeysAndActions) {
  // Rows with a key press and its text show which of the two counts. Ctrl+D gives 4, D being the
  // fourth letter, and the "d" that follows must add nothing; with Num Lock on, keypad 8 must give
  // only 56, the character code of "8".
  const Case cases[] = {
      {"typed letter", {KeyDown(SDLK_a), Text("a")}, {"key 97"}},
      {"code page letter", {Text("\xC3\xA9")}, {"key 130"}},
      {"letter the page lacks: its base letter",
       {Text("Dvo\xC5\x99\xC3\xA1k")},
       {"key 68", "key 118", "key 111", "key 114", "key 160", "key 107"}},
      {"sign the page lacks: a question mark", {Text("\xE2\x82\xAC")}, {"key 63"}},
      {"control character in a text event", {Text("\t")}, {}},
      {"several characters in one text event", {Text("N\xC3\xBC")}, {"key 78", "key 129"}},
      {"Enter and keypad Enter", {KeyDown(SDLK_RETURN), KeyDown(SDLK_KP_ENTER)}, {"key 13", "key 13"}},
      {"Backspace, Tab, Esc",
       {KeyDown(SDLK_BACKSPACE), KeyDown(SDLK_TAB), KeyDown(SDLK_ESCAPE)},
       {"key 8", "key 9", "key 27"}},
      {"F1 and F12", {KeyDown(SDLK_F1), KeyDown(SDLK_F12)}, {"key 0 59", "key 0 134"}},
      {"cursor keys", {KeyDown(SDLK_UP), KeyDown(SDLK_DELETE)}, {"key 0 72", "key 0 83"}},
      {"keypad digit without Num Lock moves", {KeyDown(SDLK_KP_8)}, {"key 0 72"}},
      {"keypad digit with Num Lock is its text", {KeyDown(SDLK_KP_8, KMOD_NUM), Text("8")}, {"key 56"}},
      {"Ctrl+letter, its text dropped", {KeyDown(SDLK_d, KMOD_LCTRL), Text("d")}, {"key 4"}},
      {"left Alt+letter is its scan code", {KeyDown(SDLK_m, KMOD_LALT), Text("m")}, {"key 0 50"}},
      {"right Alt is left to the layout", {KeyDown(SDLK_q, KMOD_RALT), Text("@")}, {"key 64"}},
      {"Ctrl+Pause is Ctrl-Break", {KeyDown(SDLK_PAUSE, KMOD_LCTRL)}, {"break"}},
      {"Ctrl+ScrollLock too", {KeyDown(SDLK_SCROLLLOCK, KMOD_RCTRL)}, {"break"}},
      {"Pause alone is nothing", {KeyDown(SDLK_PAUSE)}, {}},
      {"Alt+Enter toggles fullscreen, no key", {KeyDown(SDLK_RETURN, KMOD_LALT)}, {"fullscreen"}},
      {"a held Alt+Enter toggles once", {KeyDown(SDLK_RETURN, KMOD_LALT, SDL_SCANCODE_RETURN, 1)}, {}},
      {"closing the window asks to quit", {WindowEvent(SDL_WINDOWEVENT_CLOSE)}, {"quit"}},
      {"exposed window is redrawn", {WindowEvent(SDL_WINDOWEVENT_EXPOSED)}, {"redraw"}},
      {"a shift key alone is nothing", {KeyDown(SDLK_LSHIFT, KMOD_LSHIFT)}, {}},
  };
  for (const Case& c : cases) {
    KeyTranslationState state;
    std::vector<std::string> got;
    for (const SDL_Event& event : c.events) {
      const std::vector<std::string> lines = Describe(TranslateWindowEvent(event, state));
      // Only the joined lines are compared, so a row does not tell which of its events produced a
      // key, just that it came once and in the right order.
      got.insert(got.end(), lines.begin(), lines.end());
    }
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

// SDL reports the end of the session as an event type of its own, not as a window event, so the
// close row of the table does not cover it.
TEST(KeyTranslation, QuitEventOfTheSessionAsksToQuit) {
  SDL_Event event{};
  event.type = SDL_QUIT;
  KeyTranslationState state;
  EXPECT_EQ(Describe(TranslateWindowEvent(event, state)), std::vector<std::string>{"quit"});
}

}  // namespace

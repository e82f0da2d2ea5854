// The key queue between the display backend and the program, with Ctrl-Break and the quit request.
// Keys are pulled from the backend only when the queue runs dry; nothing here draws or translates.
#include "platform/keyboard.h"

#include <array>
#include <cassert>

#include "platform/console.h"
#include "platform/display_backend.h"
#include "platform/framebuffer.h"
#include "platform/graphics.h"
#include "platform/program.h"
#include "platform/screenshot.h"
#include "platform/signals.h"
#include "platform/trace.h"

namespace {

// A key that does not fit is lost, as when a keyboard buffer is full. Keys are pulled only when the
// queue runs dry, so it rarely holds more than one.
constexpr int kKeyQueueBytes = 32;
constexpr int kBreakExitStatus = 255;
// KeyPressed takes at most this many events that are not keys (quit requests while one already
// runs) before it answers, so a backend that keeps reporting such events cannot hold it.
constexpr int kMaxPollsPerTest = 16;

struct KeyboardState {
  std::array<uint8_t, kKeyQueueBytes> queue{};
  int head = 0;  // index of the oldest byte
  int count = 0;
  bool break_pending = false;
  bool quit_pending = false;
  bool quit_running = false;
  QuitHandler quit_handler = nullptr;
};

KeyboardState& State() {
  static KeyboardState state;
  return state;
}

bool KeyWaiting() { return State().break_pending || State().count > 0; }

void PushKey(const uint8_t* bytes, int byte_count) {
  KeyboardState& state = State();
  if (state.count + byte_count > kKeyQueueBytes) return;
  for (int i = 0; i < byte_count; ++i) {
    state.queue[(state.head + state.count) % kKeyQueueBytes] = bytes[i];
    ++state.count;
  }
}

uint8_t PopKey() {
  KeyboardState& state = State();
  assert(state.count > 0 && "PopKey needs a queued key; wait for one first");
  const uint8_t key = state.queue[state.head];
  state.head = (state.head + 1) % kKeyQueueBytes;
  --state.count;
  return key;
}

// The handler ends the program. It runs from inside a key wait, so it may use the console and the
// keyboard itself; nothing of the wait it interrupts is kept in this module's state.
void RunQuitHandlerIfRequested() {
  KeyboardState& state = State();
  if (!state.quit_pending) return;
  state.quit_pending = false;
  state.quit_running = true;
  state.quit_handler();
  assert(false && "the quit handler must end the program (HaltProgram), not return");
  state.quit_running = false;
  RequestBreak();
}

void Deliver(const InputEvent& event) {
  switch (event.kind) {
    case InputEvent::Kind::Key:
      PushKey(event.bytes, event.byte_count);
      break;
    case InputEvent::Kind::Break:
      RequestBreak();
      break;
    case InputEvent::Kind::Quit:
      RequestQuit();
      break;
    case InputEvent::Kind::None:
      break;
  }
}

enum class Wait { UntilInput, No };

// One piece of input from the platform: a signal that arrived outside the backend's wait first,
// then the backend's next event. False when there was nothing.
bool PullInput(Wait wait) {
  InputEvent event;
  event.kind = TakeSignalEvent();
  if (event.kind == InputEvent::Kind::None) event = ActiveBackend().NextInput(wait == Wait::UntilInput);
  Deliver(event);
  RunQuitHandlerIfRequested();
  return event.kind != InputEvent::Kind::None;
}

void ShowScreen() {
  if (GraphicsStarted()) ActiveBackend().Present(Screen());
}

uint8_t TakeKey(BeforeKey before) {
  // A signal that came while keys wait in the queue goes before them: Ctrl-Break discards them.
  InputEvent arrived;
  arrived.kind = TakeSignalEvent();
  Deliver(arrived);
  HonourBreak();
  RunQuitHandlerIfRequested();
  if (before == BeforeKey::ShowScreen) {
    ShowScreen();
    ScreenshotBeforeKey();
  }
  while (State().count == 0) {
    HonourBreak();
    PullInput(Wait::UntilInput);
  }
  HonourBreak();
  return PopKey();
}

}  // namespace

uint8_t ReadKey() {
  const uint8_t key = TakeKey(BeforeKey::ShowScreen);
  Trace("key %d", key);
  return key;
}

uint8_t ReadLineKey(BeforeKey before) { return TakeKey(before); }

bool KeyPressed() {
  RunQuitHandlerIfRequested();
  for (int polls = 0; polls < kMaxPollsPerTest && !KeyWaiting(); ++polls) {
    if (!PullInput(Wait::No)) break;
  }
  return KeyWaiting();
}

void AwaitKey() {
  RunQuitHandlerIfRequested();
  if (KeyWaiting()) return;
  ShowScreen();
  while (!KeyWaiting()) PullInput(Wait::UntilInput);
}

void RequestBreak() {
  DiscardWaitingKeys();
  State().break_pending = true;
}

bool BreakPending() { return State().break_pending; }

void HonourBreak() {
  KeyboardState& state = State();
  if (!state.break_pending) return;
  state.break_pending = false;
  WriteBreakMark();
  HaltProgram(kBreakExitStatus);
}

void SetQuitHandler(QuitHandler handler) { State().quit_handler = handler; }

void RequestQuit() {
  KeyboardState& state = State();
  // A second request while the handler runs changes nothing: the program is already ending.
  if (state.quit_running) return;
  if (state.quit_handler == nullptr) {
    RequestBreak();
    return;
  }
  state.quit_pending = true;
}

void DiscardWaitingKeys() {
  State().head = 0;
  State().count = 0;
}

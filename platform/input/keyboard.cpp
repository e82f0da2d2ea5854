// The key queue: a ring of key bytes filled from the active display backend and from the signals.
// Ctrl-Break's rule lives here alone: it empties the ring. Nothing here draws, traces or ends the
// program; the console decides what a pending Ctrl-Break or quit request does.
#include "platform/input/keyboard.h"

#include <array>
#include <cassert>

#include "platform/display/active_backend.h"
#include "platform/input/signals.h"
#include "platform/program/program.h"

namespace {

// A key that does not fit is lost, as when a keyboard buffer is full.
constexpr int kKeyQueueBytes = 64;
// At most this many events are taken in one go, so a backend that keeps reporting events (a lost
// display asks to quit every time it is asked) cannot hold the program.
constexpr int kMaxEventsPerTake = 64;

struct KeyQueue {
  std::array<uint8_t, kKeyQueueBytes> bytes{};
  int head = 0;  // index of the oldest byte
  int count = 0;
  bool break_pending = false;
  bool quit_pending = false;
};

KeyQueue Queue;

void PushKey(const KeyBytes& key) {
  if (Queue.count + key.count > kKeyQueueBytes) return;
  for (int i = 0; i < key.count; ++i) {
    Queue.bytes[(Queue.head + Queue.count) % kKeyQueueBytes] = key.bytes[i];
    ++Queue.count;
  }
}

// A Break or a quit request, from a signal or from the backend.
void Act(InputEvent::Kind kind) {
  if (kind == InputEvent::Kind::Break) RequestBreak();
  if (kind == InputEvent::Kind::Quit) RequestQuit();
}

void TakeSignals() { Act(TakeSignalEvent()); }

bool InputReady() { return Queue.count > 0 || Queue.break_pending || QuitPending(); }

// One event from the backend. The end of a script is Ctrl-Break at that point, unless a quit
// request came with it: the signals are looked at again before the end is acted on.
bool TakeOneEvent(InputWait wait) {
  const InputEvent event = ActiveBackend().NextInput(wait, SignalWakeFd());
  switch (event.kind) {
    case InputEvent::Kind::Key:
      PushKey(event.key);
      break;
    case InputEvent::Kind::Break:
    case InputEvent::Kind::Quit:
      Act(event.kind);
      break;
    case InputEvent::Kind::InputEnded:
      TakeSignals();
      if (!QuitPending()) RequestBreak();
      break;
    case InputEvent::Kind::None:
      TakeSignals();
      break;
  }
  return event.kind != InputEvent::Kind::None;
}

}  // namespace

bool KeyQueued() { return Queue.count > 0; }

uint8_t TakeQueuedKey() {
  assert(Queue.count > 0 && "TakeQueuedKey needs a queued key; wait for one first");
  const uint8_t key = Queue.bytes[Queue.head];
  Queue.head = (Queue.head + 1) % kKeyQueueBytes;
  --Queue.count;
  return key;
}

void TakeArrivedInput() {
  TakeSignals();
  if (ActiveBackend().Source() != InputSource::Keyboard) return;
  for (int taken = 0; taken < kMaxEventsPerTake; ++taken) {
    if (!TakeOneEvent(InputWait::No)) break;
  }
}

void PollInput() {
  TakeArrivedInput();
  if (ActiveBackend().Source() == InputSource::Script && !InputReady()) TakeOneEvent(InputWait::No);
}

void WaitForInput() {
  TakeSignals();
  while (!InputReady()) TakeOneEvent(InputWait::UntilInput);
}

void RequestBreak() {
  DiscardWaitingKeys();
  Queue.break_pending = true;
}

bool BreakPending() { return Queue.break_pending; }

void DiscardWaitingKeys() {
  Queue.head = 0;
  Queue.count = 0;
}

void RequestQuit() {
  if (QuitHandlerRunning()) return;
  if (!HasQuitHandler()) {
    RequestBreak();
    return;
  }
  Queue.quit_pending = true;
}

bool QuitPending() { return Queue.quit_pending && !QuitHandlerRunning(); }

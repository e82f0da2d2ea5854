// The headless display backend: no window, keys from standard input in the key notation. The end of
// the input is handed over as such (the key queue treats it as Ctrl-Break, so every scripted run
// ends). It shows nothing, draws nothing and takes no signals.
#include "platform/display/headless_backend.h"

#include <errno.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/files/system_calls.h"
#include "platform/program/program.h"
#include "platform/text/key_notation.h"

namespace {

constexpr int kStandardInputFd = 0;
constexpr int kInputBufferBytes = 4096;
constexpr int kNotationErrorStatus = 2;

// Bytes read from standard input and not yet parsed: buffer[begin, end). `offset_bytes` is the
// position of buffer[begin] in the whole input, for error messages.
struct HeadlessInput {
  std::array<uint8_t, kInputBufferBytes> buffer{};
  int begin = 0;
  int end = 0;
  long offset_bytes = 0;
  bool input_ended = false;
};

HeadlessInput& Input() {
  static HeadlessInput input;
  return input;
}

[[noreturn]] void ReportNotationError(const NotationKey& key, const HeadlessInput& input) {
  char message[256];
  FormatNotationError(key, input.buffer.data() + input.begin, input.offset_bytes, message, sizeof message);
  std::fprintf(stderr, "peoplex: key notation: %s\n", message);
  HaltProgram(kNotationErrorStatus);
}

enum class ReadResult { Bytes, Ended, Woken, Again };

// Waits until standard input has bytes (or has ended) or `wake_fd` is readable, then reads what is
// there into the free end of the buffer. Standard input is looked at first: when the script has
// ended and a signal woke the wait at the same time, the caller takes the signal before the end.
ReadResult ReadMoreInput(HeadlessInput& input, int wake_fd) {
  if (input.begin > 0) {
    std::memmove(input.buffer.data(), input.buffer.data() + input.begin,
                 static_cast<size_t>(input.end - input.begin));
    input.end -= input.begin;
    input.begin = 0;
  }
  pollfd waits[2] = {{kStandardInputFd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
  const int ready = SysInputWait(waits, wake_fd >= 0 ? 2 : 1, -1);
  // A wait that fails even after the gate's retries would fail again at once: the input is over.
  if (ready < 0) return ReadResult::Ended;
  const bool input_waiting = ready > 0 && (waits[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
  if (!input_waiting) return ReadResult::Woken;
  const ssize_t n = SysInputRead(kStandardInputFd, input.buffer.data() + input.end,
                                 static_cast<size_t>(kInputBufferBytes - input.end));
  if (n > 0) {
    input.end += static_cast<int>(n);
    return ReadResult::Bytes;
  }
  // Standard input left non-blocking by someone else: the poll above sleeps until it has bytes.
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return ReadResult::Again;
  // The end of the input; a closed, broken or unreadable standard input counts as its end too, and
  // so does one whose reads are still cut short by signals after the gate's retries.
  return ReadResult::Ended;
}

class Headless final : public DisplayBackend {
 public:
  bool Open() override { return true; }
  const char* OpenFailure() const override { return ""; }
  void Close() override {}
  void Present(const Framebuffer&) override {}
  InputSource Source() const override { return InputSource::Script; }

  // Whether a key is pending is whether the script has a next key, so this reads standard input
  // until it knows, waiting or not: a script gives the same run however slowly it arrives. Only a
  // wake-up ends the wait without an event.
  InputEvent NextInput(InputWait, int wake_fd) override {
    HeadlessInput& input = Input();
    for (;;) {
      const NotationKey key =
          ParseNotationKey(input.buffer.data() + input.begin, input.end - input.begin, input.input_ended);
      InputEvent event;
      switch (key.step) {
        case NotationStep::Key:
          event.kind = InputEvent::Kind::Key;
          event.key = key.key;
          Consume(input, key.consumed_bytes);
          return event;
        case NotationStep::Break:
          event.kind = InputEvent::Kind::Break;
          Consume(input, key.consumed_bytes);
          return event;
        case NotationStep::End:
          // The end of the script stays the end however often it is asked.
          event.kind = InputEvent::Kind::InputEnded;
          return event;
        case NotationStep::UnknownName:
        case NotationStep::UnclosedBrace:
          ReportNotationError(key, input);
        case NotationStep::NeedMore:
          break;
      }
      switch (ReadMoreInput(input, wake_fd)) {
        case ReadResult::Bytes:
        case ReadResult::Again:
          break;
        case ReadResult::Ended:
          input.input_ended = true;
          break;
        case ReadResult::Woken:
          return event;  // Kind::None: the caller looks at what woke it
      }
    }
  }

 private:
  static void Consume(HeadlessInput& input, int byte_count) {
    input.begin += byte_count;
    input.offset_bytes += byte_count;
  }
};

}  // namespace

DisplayBackend& HeadlessBackend() {
  static Headless backend;
  return backend;
}

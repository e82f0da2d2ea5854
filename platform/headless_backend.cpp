// The headless display backend: no window, keys from standard input in the key notation. The end of
// the input is Ctrl-Break, so every scripted run ends. It shows nothing and draws nothing.
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/display_backend.h"
#include "platform/key_notation.h"
#include "platform/program.h"
#include "platform/signals.h"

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

enum class ReadResult { Bytes, Ended, Interrupted };

// Reads what standard input has into the free end of the buffer, waiting until it has something.
ReadResult ReadMoreInput(HeadlessInput& input) {
  if (input.begin > 0) {
    std::memmove(input.buffer.data(), input.buffer.data() + input.begin, static_cast<size_t>(input.end - input.begin));
    input.end -= input.begin;
    input.begin = 0;
  }
  for (;;) {
    // Sleep in poll on the keys and the signal wake-up together, so that a quit request or a break
    // that lands just before the wait is seen at once instead of at the next key.
    pollfd waits[2] = {{kStandardInputFd, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
    if (poll(waits, waits[1].fd >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) return ReadResult::Interrupted;
    } else if ((waits[1].revents & POLLIN) != 0 && (waits[0].revents & (POLLIN | POLLHUP)) == 0) {
      return ReadResult::Interrupted;
    }
    const ssize_t n = read(kStandardInputFd, input.buffer.data() + input.end,
                           static_cast<size_t>(kInputBufferBytes - input.end));
    if (n > 0) {
      input.end += static_cast<int>(n);
      return ReadResult::Bytes;
    }
    if (n == 0) return ReadResult::Ended;
    if (errno == EINTR) return ReadResult::Interrupted;
    // Standard input left non-blocking by someone else: the poll above sleeps until it has bytes.
    if (errno == EAGAIN || errno == EWOULDBLOCK) continue;
    // A closed or broken standard input is the end of the script.
    return ReadResult::Ended;
  }
}

class Headless final : public DisplayBackend {
 public:
  bool Open() override { return true; }
  void Close() override {}
  void Present(const Framebuffer&) override {}

  // Whether a key is pending is whether the script has a next key, so this reads standard input
  // until it knows, with or without `wait`: a script gives the same run however slowly it arrives.
  InputEvent NextInput(bool) override {
    HeadlessInput& input = Input();
    for (;;) {
      const NotationKey key =
          ParseNotationKey(input.buffer.data() + input.begin, input.end - input.begin, input.input_ended);
      InputEvent event;
      switch (key.step) {
        case NotationStep::Key:
          event.kind = InputEvent::Kind::Key;
          event.bytes[0] = key.bytes[0];
          event.bytes[1] = key.bytes[1];
          event.byte_count = key.byte_count;
          Consume(input, key.consumed_bytes);
          return event;
        case NotationStep::Break:
          event.kind = InputEvent::Kind::Break;
          Consume(input, key.consumed_bytes);
          return event;
        case NotationStep::End:
          // The end of the script stays Ctrl-Break however often it is asked.
          event.kind = InputEvent::Kind::Break;
          return event;
        case NotationStep::UnknownName:
        case NotationStep::UnclosedBrace:
          ReportNotationError(key, input);
        case NotationStep::NeedMore:
          break;
      }
      switch (ReadMoreInput(input)) {
        case ReadResult::Bytes:
          break;
        case ReadResult::Ended:
          input.input_ended = true;
          break;
        case ReadResult::Interrupted:
          // A signal: hand it over as input at once; any other signal just resumes the read.
          event.kind = TakeSignalEvent();
          if (event.kind != InputEvent::Kind::None) return event;
          break;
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

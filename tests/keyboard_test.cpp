// The key queue: keys as bytes and in the trace, pending tests, scripts fed slowly, screenshots
// before reads, and Ctrl-Break and quit requests, which end the process and so run in a child.
#include "platform/input/keyboard.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/input/console.h"
#include "platform/input/signals.h"
#include "platform/program/program.h"
#include "tests/support/child_process.h"
#include "tests/support/headless_session.h"
#include "tests/support/program_run.h"

namespace {

class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override { StartHeadlessSession(); }
};

TEST_F(Keyboard, EachKeyComesBackAsItsBytesAndIsTraced) {
  struct Case {
    std::string_view script;
    std::vector<int> bytes;
  };
  const Case cases[] = {
      {"a", {'a'}},         {"\r", {13}},       {"{Enter}", {13}}, {"{{", {'{'}},
      {"\x82", {0x82}},     {"{Ctrl-C}", {3}},  {"{F1}", {0, 59}}, {"{F12}", {0, 134}},
      {"{Alt-M}", {0, 50}}, {"{Del}", {0, 83}}, {"\n", {10}},
  };
  for (const Case& c : cases) {
    const size_t trace_before = TraceLines().size();
    FeedKeys(c.script);
    std::vector<std::string> expected_trace;
    for (const int byte : c.bytes) {
      EXPECT_EQ(ReadKey(), byte) << c.script;
      expected_trace.push_back("key " + std::to_string(byte));
    }
    const std::vector<std::string> trace = TraceLines();
    EXPECT_EQ(std::vector<std::string>(trace.begin() + static_cast<long>(trace_before), trace.end()),
              expected_trace)
        << c.script;
  }
}

TEST_F(Keyboard, PendingTestsLeaveTheKeyForTheNextRead) {
  FeedKeys("xy");
  EXPECT_TRUE(KeyPressed());
  EXPECT_TRUE(KeyPressed());
  AwaitKey();
  EXPECT_EQ(ReadKey(), 'x');
  AwaitKey();
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 'y');
}

// A script fed slowly (a named key split across two writes) gives each key as soon as it is whole.
TEST_F(Keyboard, KeysArriveAsTheInputDoes) {
  FeedKeys("a{En");
  EXPECT_EQ(ReadKey(), 'a');
  FeedKeys("ter}b");
  EXPECT_EQ(ReadKey(), 13);
  EXPECT_EQ(ReadKey(), 'b');
}

// Every ReadKey result, the scan code of a two-byte key included, is preceded by one screenshot.
TEST_F(Keyboard, OneScreenshotBeforeEachKeyRead) {
  const size_t before = ScreenshotCount();
  FeedKeys("q{F5}");
  ReadKey();
  EXPECT_EQ(ScreenshotCount(), before + 1);
  ReadKey();
  ReadKey();
  EXPECT_EQ(ScreenshotCount(), before + 3);
}

// ---- Ctrl-Break and quit requests: they end the process, so each runs in a child ----

void ReadKeysForever() {
  for (;;) ReadKey();
}

void EndWithStatus7() { HaltProgram(7); }

// A quit handler that still uses the keyboard and the console before it ends the program.
void QuitHandlerThatReadsAndWrites() {
  const char key = static_cast<char>(ReadKey());
  WriteLine(std::string_view(&key, 1));
  HaltProgram(7);
}

TEST_F(Keyboard, BreakCountsAsAWaitingKeyAndTheNextReadEndsWithCaretC) {
  const ChildRun run = RunInChild(
      [] {
        if (!KeyPressed()) HaltProgram(3);  // 'a' waits
        RequestBreak();
        if (!BreakPending() || !KeyPressed()) HaltProgram(4);
        AwaitKey();  // returns at once: the break is the waiting key
        ReadKey();
      },
      "ab", ChildInputEnd::HeldOpen);
  EXPECT_EQ(run.exit_status, 255);
  EXPECT_EQ(run.out, "^C\r\n");
}

TEST_F(Keyboard, BreakEndsTheProgramAtTheNextReadOrWrite) {
  struct Case {
    std::string_view name;
    std::string_view script;
    ChildInputEnd end;
    void (*body)();
    std::string_view out;
  };
  const Case cases[] = {
      {"end of input, then a read", "ab", ChildInputEnd::Closed, ReadKeysForever, "^C\r\n"},
      {"named break, then a read", "a{Break}b", ChildInputEnd::HeldOpen, ReadKeysForever, "^C\r\n"},
      {"end of input, then a write", "", ChildInputEnd::Closed,
       [] {
         WriteLine("before");
         KeyPressed();
         WriteLine("after");
       },
       "before\r\n^C\r\n"},
      {"end of input during line input", "abc", ChildInputEnd::Closed,
       [] {
         uint8_t line[kLineInputMaxChars];
         ReadLine(line, 10);
       },
       "abc^C\r\n"},
      {"quit request without a handler", "", ChildInputEnd::HeldOpen,
       [] {
         InstallSignalHandlers();
         raise(SIGTERM);
         ReadKey();
       },
       "^C\r\n"},
      {"interrupt signal", "", ChildInputEnd::HeldOpen,
       [] {
         InstallSignalHandlers();
         raise(SIGINT);
         ReadKey();
       },
       "^C\r\n"},
      // The key seen by the pending test is waiting, so the interrupt discards it.
      {"interrupt signal while a key waits", "ab", ChildInputEnd::HeldOpen,
       [] {
         InstallSignalHandlers();
         if (!KeyPressed()) HaltProgram(3);
         raise(SIGINT);
         ReadKey();
       },
       "^C\r\n"},
  };
  for (const Case& c : cases) {
    const ChildRun run = RunInChild([&c] { c.body(); }, c.script, c.end);
    EXPECT_EQ(run.exit_status, 255) << c.name;
    EXPECT_EQ(run.out, c.out) << c.name;
  }
}

// An interrupt that arrives while the key wait is blocked on standard input ends that wait.
TEST_F(Keyboard, InterruptEndsABlockedWait) {
  const ChildRun run = RunInChild(
      [] {
        InstallSignalHandlers();
        std::thread([main_thread = pthread_self()] {
          usleep(50000);
          pthread_kill(main_thread, SIGINT);
        }).detach();
        AwaitKey();
        ReadKey();
      },
      "", ChildInputEnd::HeldOpen);
  EXPECT_EQ(run.exit_status, 255);
  EXPECT_EQ(run.out, "^C\r\n");
}

TEST_F(Keyboard, QuitRequestRunsTheHandlerWhichMayStillUseKeysAndConsole) {
  const ChildRun run = RunInChild(
      [] {
        InstallSignalHandlers();
        SetQuitHandler(QuitHandlerThatReadsAndWrites);
        raise(SIGTERM);
        AwaitKey();
      },
      "z", ChildInputEnd::HeldOpen);
  EXPECT_EQ(run.exit_status, 7);
  EXPECT_EQ(run.out, "z\r\n");
}

TEST_F(Keyboard, QuitRequestWhileTheHandlerRunsChangesNothing) {
  const ChildRun run = RunInChild(
      [] {
        SetQuitHandler([] {
          RequestQuit();
          if (BreakPending()) HaltProgram(3);
          EndWithStatus7();
        });
        RequestQuit();
        KeyPressed();
      },
      "", ChildInputEnd::HeldOpen);
  EXPECT_EQ(run.exit_status, 7);
}

// The byte offset counts from the start of the program's input, so this runs the whole program.
TEST(KeyboardScript, UnknownKeyNameStopsTheProgramWithStatus2AndNamesItsOffset) {
  RunOptions options;
  options.keys = "ab{Nope}c";
  const RunResult run = RunPeoplex(options);
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_NE(run.err.find("unknown key name \"{Nope}\" at byte offset 2"), std::string::npos) << run.err;
  ASSERT_FALSE(run.trace.empty());
  EXPECT_EQ(run.trace.back(), "halt 2");
}

}  // namespace

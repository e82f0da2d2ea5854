// Key storms: seeded random key scripts over the whole headless program with 300 contacts: every
// byte, named keys, now and then Ctrl-Break or a quit. Afterwards the program has ended normally
// (a quit or the script's Ctrl-Break), no sanitizer spoke, and peoplex.dat is whole: 104 x n bytes
// with n at most 300 and every length byte within its field. The normal run storms a handful of
// seeds; PEOPLEX_LONG_RUN storms a hundred seeds of 10,000 keys. A seed that ever failed stays in
// kRegressionStorms with the screen it failed on, which its storm must still reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace {

#ifdef PEOPLEX_LONG_RUN
constexpr int kSeeds = 100;
constexpr int kKeysPerStorm = 10000;
#else
constexpr int kSeeds = 4;
constexpr int kKeysPerStorm = 3000;
#endif
constexpr unsigned kFirstSeed = 1;
struct RegressionStorm {
  unsigned seed;
  const char* failure;
  const char* screen_text;
};
const RegressionStorm kRegressionStorms[] = {
    {10, "the full table's check one too late: a 301st contact saved, its length byte past its field",
     "The directory is full !"},
};

const char* const kNamedKeys[] = {"{Enter}",  "{Esc}",    "{Backspace}", "{Tab}",   "{F1}",     "{F10}",
                                  "{Home}",   "{End}",    "{PgUp}",      "{PgDn}",  "{Ins}",    "{Del}",
                                  "{Up}",     "{Down}",   "{Left}",      "{Right}", "{Ctrl-A}", "{Ctrl-D}",
                                  "{Ctrl-F}", "{Ctrl-S}", "{Ctrl-Z}",    "{Alt-X}"};

// Menu digits and Enter come often, so that the storm reaches every screen and fills the forms.
std::string StormScript(unsigned seed, int keys) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> percent(0, 9999);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> digit('1', '7');
  std::uniform_int_distribution<size_t> named(0, std::size(kNamedKeys) - 1);
  std::string script;
  for (int i = 0; i < keys; ++i) {
    const int roll = percent(random);
    if (roll < 2) {
      script += "{Break}";
    } else if (roll < 4) {
      script += "9y";
    } else if (roll < 1500) {
      script += static_cast<char>(digit(random));
    } else if (roll < 3000) {
      script += '\r';
    } else if (roll < 3800) {
      script += kNamedKeys[named(random)];
    } else if (roll < 4500) {
      script += "Person 10" + std::to_string(percent(random) % 300);
    } else {
      const char key = static_cast<char>(byte(random));
      script += key == '{' ? std::string("{{") : std::string(1, key);
    }
  }
  return script;
}

std::string ManyRecords(int count) {
  std::vector<TestContact> people;
  for (int i = 0; i < count; ++i) {
    const std::string number = std::to_string(1000 + i);
    people.push_back({"Person " + number, "City " + number, "Street " + number, number});
  }
  return DataFileOf(people);
}

struct StormTally {
  size_t keys_sent = 0;
  size_t single_keys_read = 0;
  size_t lines_read = 0;
};

RunResult Storm(unsigned seed, StormTally& tally) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  RunOptions options;
  options.data_file = ManyRecords(300);
  options.keys = StormScript(seed, kKeysPerStorm);
  tally.keys_sent += kKeysPerStorm;
  options.timeout_s = 300;
  const RunResult run = RunPeoplex(options);
  EXPECT_TRUE(run.exit_status == 0 || run.exit_status == 255) << "exit " << run.exit_status << "\n"
                                                              << run.err;
  EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
  EXPECT_TRUE(run.data_file_exists);
  EXPECT_EQ(run.data_file.size() % 104, 0u);
  EXPECT_LE(run.data_file.size(), 300u * 104);
  constexpr int kFieldOffsets[] = {0, 29, 52, 88};
  constexpr int kFieldMax[] = {28, 22, 35, 15};
  for (size_t record = 0; record + 104 <= run.data_file.size(); record += 104) {
    for (int field = 0; field < 4; ++field) {
      const auto length = static_cast<unsigned char>(run.data_file[record + kFieldOffsets[field]]);
      EXPECT_LE(length, kFieldMax[field]) << "record " << record / 104 << " field " << field;
    }
  }
  tally.single_keys_read += KeysRead(run.trace).size();
  tally.lines_read += static_cast<size_t>(CountLinesStartingWith(run.trace, "readline "));
  return run;
}

TEST(KeyStorm, RandomKeysOverTheWholeProgramLeaveAWholeFile) {
  StormTally tally;
  for (unsigned seed = kFirstSeed; seed < kFirstSeed + kSeeds; ++seed) Storm(seed, tally);
  std::printf("%d storms, %zu keys sent: the program read %zu single keys and %zu typed lines\n", kSeeds,
              tally.keys_sent, tally.single_keys_read, tally.lines_read);
}

TEST(KeyStorm, SeedsThatOnceFailed) {
  StormTally tally;
  for (const RegressionStorm& storm : kRegressionStorms) {
    SCOPED_TRACE(storm.failure);
    const RunResult run = Storm(storm.seed, tally);
    const auto shows_text = [&storm](const std::string& line) {
      return line.find(storm.screen_text) != line.npos;
    };
    EXPECT_TRUE(std::any_of(run.trace.begin(), run.trace.end(), shows_text))
        << "never reached: " << storm.screen_text;
  }
}

}  // namespace

// The installed launcher with a vCard folder configured: it syncs before the program starts and
// after it ends, runs the user's own command around both, takes its settings from the
// environment or from its file, and starts the program even when the sync fails.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/background_process.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;
using xtest::RunTool;
using xtest::ToolResult;

namespace {

// Each test installs the built tree into a scratch folder of its own, runs the installed launcher
// there without a display, and judges it by what it leaves behind: the data file, the vCards, a
// log written by the sync command, the exit status and the messages. Most tests go through
// AddNovak, which scripts one session that adds a contact and quits. SetUp must have filled the
// paths first. Tests that loop over cases reuse one installation, so they clear the data folder
// before each run to make it a first start again.
constexpr int kToolTimeoutMs = 30000;
// Serves both as the typed input and as the expected record. The name is family name first: "Novak
// Jan" is looked for in the vCard as N:Novak;Jan;;;.
const TestContact kNovak = {"Novak Jan", "Praha", "Dlouha 5", "02 123"};
// Expected in the data file as {"Lovelace Ada", "London", "12 St James's Square", "+44 20 7946"}.
// The EMAIL line has no counterpart among those four fields, so finding it after a sync shows that
// the card kept what the data file does not hold.
const std::string kPhoneCard =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ada\r\nN:Lovelace;Ada;;;\r\nFN:Ada Lovelace\r\n"
    "ADR:;;12 St James's Square;London;;;\r\nTEL:+44 20 7946\r\nEMAIL:ada@example.org\r\nEND:VCARD\r\n";

// A file that cannot be opened reads as empty text. Checks that look for a message then fail
// plainly, but upper limits on size pass, so those need a second check that the file has content.
std::string TextOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string CardsText(const std::string& folder) {
  std::string text;
  if (!fs::is_directory(folder)) return text;
  for (const std::string& name : FolderEntries(folder)) text += TextOf(folder + "/" + name);
  return text;
}

// Googletest builds a new fixture object for each test, so nothing carries over between tests,
// only between the cases inside one.
class LauncherSync : public testing::Test {
 protected:
  void SetUp() override {
    root_ = scratch_.Path();
    data_ = root_ + "/home/.local/share/peoplex";
    // Only the home folder is made. The data folder stays absent, which is what gives the first
    // run its notice.
    fs::create_directory(root_ + "/home");
    const ToolResult made = RunTool({"cmake", "--install", PEOPLEX_BUILD_DIR, "--prefix", root_ + "/tree"},
                                    xtest::BaseEnvironment(), kToolTimeoutMs);
    // A fatal failure in SetUp keeps googletest from running the test body, so no test goes on
    // with a half-installed tree.
    ASSERT_EQ(made.exit_status, 0) << made.errors;
    ResetCards(root_ + "/cards");
  }

  // Leaves exactly one card, ada.vcf, whatever an earlier run added to the folder.
  static void ResetCards(const std::string& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The temporary stream closes at the end of this statement, so the card is complete on disk
    // before a launcher starts. Binary mode keeps the CR LF line ends exact for the byte
    // comparison with kPhoneCard.
    std::ofstream(folder + "/ada.vcf", std::ios::binary) << kPhoneCard;
  }

  // Replaces the whole settings file; nothing from an earlier case stays in it.
  void WriteSettings(const std::string& text) {
    fs::create_directories(root_ + "/home/.config/peoplex");
    std::ofstream(root_ + "/home/.config/peoplex/sync", std::ios::binary) << text;
  }

  // Peoplex adds Novak and quits; `first_start` passes the notice of a folder without a data file.
  // The launcher runs as `peoplex ARGUMENTS` in a shell, standard input the keys ("$1"), with a
  // home folder of its own, so that its default data folder is `data_`.
  ToolResult AddNovak(const std::vector<std::string>& extra_env, bool first_start, bool from_menu = false,
                      const std::string& arguments = "") {
    const std::string keys_path = root_ + "/keys.txt";
    // With first_start the keys are "\r1Novak Jan\rPraha\rDlouha 5\r02 123\r9y". The leading Enter
    // answers the notice, so first_start must match whether the data folder holds a data file;
    // otherwise every later key would be off by one.
    std::ofstream(keys_path, std::ios::binary) << (first_start ? "\r" : "") + std::string("1") + kNovak.name +
                                                      "\r" + kNovak.city + "\r" + kNovak.address + "\r" +
                                                      kNovak.tel + "\r9y";
    std::vector<std::string> environment = {"PATH=" + root_ + "/tree/bin:/usr/bin:/bin",
                                            "HOME=" + root_ + "/home", "LANG=C.UTF-8",
                                            "PEOPLEX_VIDEO=headless"};
    environment.insert(environment.end(), extra_env.begin(), extra_env.end());
    const std::string launcher = from_menu ? "peoplex --from-menu" : "peoplex";
    // After -c the words are $0 "sh", $1 the keys file and $2 the scratch folder. The cd makes a
    // relative PEOPLEX_SYNC_DIR count from root_, and exec puts the launcher in the shell's place,
    // so the exit status is its own. The arguments are pasted into the shell text unquoted, so
    // they must be plain words.
    return RunTool(
        {"sh", "-c", "cd \"$2\" && exec " + launcher + " " + arguments + " < \"$1\"", "sh", keys_path, root_},
        environment, kToolTimeoutMs);
  }

  std::vector<TestContact> Contacts(const std::string& folder) const {
    return DecodeDataFile(TextOf(folder + "/peoplex.dat"));
  }

  ScratchFolder scratch_;
  std::string root_;
  std::string data_;
};

// The command at the end must see Peoplex's new card: it runs after the last sync.
TEST_F(LauncherSync, TheFoldersCardsArriveAtTheStartAndPeoplexsLeaveAtTheEnd) {
  const std::string cards = root_ + "/cards";
  // Each run of the command appends one line telling whether Novak's card is there yet; grep's -s
  // keeps it quiet when no file matches.
  const std::string command = "if grep -qs N:Novak " + cards +
                              "/*.vcf; then echo with-novak; else echo without; fi >> " + root_ +
                              "/command.log";
  struct Case {
    const char* what;
    std::string settings;  // the settings file, none when empty
    std::vector<std::string> environment;
  };
  // Named only by the settings file of the last case, where the environment must win. It has to
  // end with nothing but its own ada.vcf.
  const std::string other = root_ + "/other-cards";
  for (const Case& c : {
           Case{"environment", "", {"PEOPLEX_SYNC_DIR=" + cards, "PEOPLEX_SYNC_COMMAND=" + command}},
           Case{"relative environment", "", {"PEOPLEX_SYNC_DIR=cards", "PEOPLEX_SYNC_COMMAND=" + command}},
           Case{"settings file",
                "# where the phone's cards are\nfolder=" + cards + "\ncommand=" + command + "\n",
                {}},
           Case{"last line without a newline", "folder=" + cards + "\ncommand=" + command, {}},
           Case{"folder from the home folder", "command=" + command + "\nfolder=../cards\n", {}},
           Case{"the environment before the file",
                "folder=" + other + "\ncommand=false\n",
                {"PEOPLEX_SYNC_DIR=" + cards, "PEOPLEX_SYNC_COMMAND=" + command}},
       }) {
    SCOPED_TRACE(c.what);
    fs::remove_all(data_);
    fs::remove(root_ + "/command.log");
    // Cases with empty settings skip WriteSettings, so a file left by the case before would still
    // configure the launcher.
    fs::remove(root_ + "/home/.config/peoplex/sync");
    ResetCards(cards);
    ResetCards(other);
    if (!c.settings.empty()) WriteSettings(c.settings);
    const ToolResult run = AddNovak(c.environment, true);
    EXPECT_EQ(run.exit_status, 0) << run.errors;
    // The comparison covers order too: the imported contact comes before the typed one.
    EXPECT_EQ(Contacts(data_),
              (std::vector<TestContact>{{"Lovelace Ada", "London", "12 St James's Square", "+44 20 7946"},
                                        kNovak}));
    const std::string text = CardsText(cards);
    EXPECT_NE(text.find("N:Novak;Jan;;;\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("EMAIL:ada@example.org"), std::string::npos) << text;
    // Two lines mean two runs: the first before Novak was typed, the second once the card had been
    // written.
    EXPECT_EQ(TextOf(root_ + "/command.log"), "without\nwith-novak\n");
    EXPECT_NE(run.errors.find("Peoplex: 1 added."), std::string::npos) << run.errors;
    EXPECT_EQ(FolderEntries(other), std::vector<std::string>{"ada.vcf"});
  }
}

// The vCard folder belongs to one data folder; a start in another one leaves both alone and says
// so once.
TEST_F(LauncherSync, OnlyTheDataFolderTheSyncBelongsToIsSynced) {
  // Lies inside the home folder so that the relative line data=old-contacts can reach it.
  const std::string other = root_ + "/home/old-contacts";
  const std::string sync_lines = "folder=~/../cards\ncommand=echo ran >> " + root_ + "/command.log\n";
  struct Case {
    const char* what;
    std::string data_line;
    std::vector<std::string> environment;
    std::string arguments;
    bool synced;
  };
  for (const Case& c : {
           Case{"a folder given", "", {}, other, false},
           Case{"PEOPLEX_DIR", "", {"PEOPLEX_DIR=" + other}, "", false},
           Case{"the default one, the sync named another", "data=" + other + "\n", {}, "", false},
           Case{"the folder the sync names", "data=" + other + "\n", {}, other, true},
           Case{"the folder the sync names from the home folder",
                "data=old-contacts\n",
                {"PEOPLEX_DIR=" + other},
                "",
                true},
       }) {
    SCOPED_TRACE(c.what);
    fs::remove_all(data_);
    fs::remove_all(other);
    fs::remove(root_ + "/command.log");
    ResetCards(root_ + "/cards");
    WriteSettings(sync_lines + c.data_line);
    const ToolResult run = AddNovak(c.environment, true, false, c.arguments);
    EXPECT_EQ(run.exit_status, 0) << run.errors;
    // Only an argument or PEOPLEX_DIR moves the start. The data= line merely says which folder the
    // sync belongs to, so the third case starts in data_ and must not sync.
    const std::string started_in = c.arguments.empty() && c.environment.empty() ? data_ : other;
    std::vector<TestContact> expected = {kNovak};
    if (c.synced)
      expected.insert(expected.begin(), {"Lovelace Ada", "London", "12 St James's Square", "+44 20 7946"});
    EXPECT_EQ(Contacts(started_in), expected);
    if (c.synced) {
      EXPECT_EQ(TextOf(root_ + "/command.log"), "ran\nran\n");
      EXPECT_EQ(FolderEntries(root_ + "/cards").size(), 2u);
      EXPECT_EQ(run.errors.find("no sync"), std::string::npos) << run.errors;
    } else {
      EXPECT_FALSE(fs::exists(root_ + "/command.log"));
      // Equality over the joined text of all the cards shows both that ada.vcf is unchanged and
      // that no card was added.
      EXPECT_EQ(CardsText(root_ + "/cards"), kPhoneCard);
      const std::string said =
          "peoplex: no sync with " + root_ + "/home/../cards: it belongs to the data folder ";
      const size_t at = run.errors.find(said);
      EXPECT_NE(at, std::string::npos) << run.errors;
      // Searching again from one past the first hit proves the message is not repeated. If there
      // was no first hit, npos + 1 wraps to 0 and the search simply finds nothing again.
      EXPECT_EQ(run.errors.find(said, at + 1), std::string::npos) << run.errors;
    }
  }
}

// On standard error from a terminal, in the log when started from the menu.
TEST_F(LauncherSync, AFailedSyncIsReportedAndThePeoplexStartsAllTheSame) {
  // A plain file where a folder is expected makes the sync fail.
  std::ofstream(root_ + "/not-a-folder") << "x";
  for (const bool from_menu : {false, true}) {
    SCOPED_TRACE(from_menu ? "from the menu" : "from a terminal");
    fs::remove_all(data_);
    const ToolResult run = AddNovak({"PEOPLEX_SYNC_DIR=" + root_ + "/not-a-folder",
                                     "PEOPLEX_SYNC_COMMAND=false", "XDG_STATE_HOME=" + root_ + "/state"},
                                    true, from_menu);
    EXPECT_EQ(run.exit_status, 0) << run.errors;
    EXPECT_EQ(Contacts(data_), std::vector<TestContact>{kNovak});
    // XDG_STATE_HOME puts the menu start's log under root_, where the test can read it.
    const std::string said = from_menu ? TextOf(root_ + "/state/peoplex/peoplex.log") : run.errors;
    EXPECT_NE(said.find("peoplex: the sync with " + root_ + "/not-a-folder failed"), std::string::npos)
        << said;
    EXPECT_NE(said.find("peoplex: the sync command failed (status 1): false"), std::string::npos) << said;
  }
}

// A command that never ends is stopped, with every process it started, and the program runs.
TEST_F(LauncherSync, ASyncCommandThatDoesNotEndIsStoppedAtTheTimeLimit) {
  for (const bool from_menu : {false, true}) {
    SCOPED_TRACE(from_menu ? "from the menu" : "from a terminal");
    fs::remove_all(data_);
    fs::remove_all(root_ + "/state");
    ResetCards(root_ + "/cards");
    // The sleep of 90 seconds outlasts the 30-second limit of the run itself, so a command left
    // running could not go unnoticed. The file "late" would appear if only the sleep were killed
    // and its shell went on.
    const ToolResult run = AddNovak(
        {"PEOPLEX_SYNC_DIR=" + root_ + "/cards", "PEOPLEX_SYNC_COMMAND=sleep 90; touch " + root_ + "/late",
         "PEOPLEX_SYNC_TIMEOUT=1", "XDG_STATE_HOME=" + root_ + "/state"},
        true, from_menu);
    EXPECT_EQ(run.exit_status, 0) << run.errors;
    // Two contacts: stopping the command did not keep the cards from being synced.
    EXPECT_EQ(Contacts(data_).size(), 2u);
    const std::string said = from_menu ? TextOf(root_ + "/state/peoplex/peoplex.log") : run.errors;
    EXPECT_NE(said.find("peoplex: the sync command did not end within 1 seconds and was stopped"),
              std::string::npos)
        << said;
    EXPECT_FALSE(fs::exists(root_ + "/late"));
  }
}

// An interrupt while the command runs stops it, with what it started, and the launcher, as an
// interrupt of the command itself would.
TEST_F(LauncherSync, AnInterruptDuringTheSyncCommandStopsItAndTheLauncher) {
  xtest::BackgroundProcess launcher;
  xtest::ProcessLaunch launch;
  launch.argv = {"peoplex"};
  launch.environment = {
      "PATH=" + root_ + "/tree/bin:/usr/bin:/bin",
      "HOME=" + root_ + "/home",
      "LANG=C.UTF-8",
      "PEOPLEX_VIDEO=headless",
      "PEOPLEX_SYNC_DIR=" + root_ + "/cards",
      "PEOPLEX_SYNC_COMMAND=touch " + root_ + "/started; sleep 30; touch " + root_ + "/late"};
  ASSERT_TRUE(launcher.Start(launch)) << launcher.Failure();
  // Waits up to about 10 seconds, 1000 times 10 ms, for the command's first step. A signal sent
  // sooner could reach the launcher before the command runs and test something else.
  for (int tries = 0; tries < 1000 && !fs::exists(root_ + "/started"); ++tries) usleep(10000);
  ASSERT_TRUE(fs::exists(root_ + "/started"));
  launcher.SendSignal(SIGINT);
  // 130 is 128 plus 2, the shell convention for an end by SIGINT.
  EXPECT_EQ(launcher.WaitForExit(kToolTimeoutMs), std::optional<int>(130));
  // The command's sleep was stopped too: it never goes on to its next step.
  const ToolResult sleeping =
      RunTool({"pgrep", "-f", "touch " + root_ + "/late"}, xtest::BaseEnvironment(), 5000);
  // pgrep -f matches whole command lines and leaves itself out, so any output is a surviving
  // process that still carries the command's text. The scratch path keeps other processes from
  // matching.
  EXPECT_EQ(sleeping.output, "");
  // The interrupt came before the program started, so no data file may exist.
  EXPECT_FALSE(fs::exists(data_ + "/peoplex.dat"));
}

// A standard error closed early (`peoplex 2>&1 | head`) with a chatty command: the program runs.
TEST_F(LauncherSync, AStandardErrorClosedEarlyDoesNotEndTheLauncher) {
  const std::string keys_path = root_ + "/keys.txt";
  std::ofstream(keys_path, std::ios::binary)
      << "\r1" + kNovak.name + "\r" + kNovak.city + "\r" + kNovak.address + "\r" + kNovak.tel + "\r9y";
  // The pipeline's exit status is that of head, so the launcher's own is written to the file named
  // by $2. head leaves after 10 bytes, while yes would write forever, so later writes meet a
  // closed pipe.
  const ToolResult run =
      RunTool({"sh", "-c", "{ peoplex < \"$1\"; echo \"$?\" > \"$2\"; } 2>&1 | head -c 10 > /dev/null", "sh",
               keys_path, root_ + "/status"},
              {"PATH=" + root_ + "/tree/bin:/usr/bin:/bin", "HOME=" + root_ + "/home", "LANG=C.UTF-8",
               "PEOPLEX_VIDEO=headless", "PEOPLEX_SYNC_DIR=" + root_ + "/cards",
               "PEOPLEX_SYNC_COMMAND=yes 'vdirsyncer says a lot'"},
              kToolTimeoutMs);
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_EQ(TextOf(root_ + "/status"), "0\n");
  EXPECT_EQ(Contacts(data_).size(), 2u);
}

// A chatty command from the menu: the log is moved aside as it grows, and what is said after it
// lands in the new log.
TEST_F(LauncherSync, TheMenuLogStaysSmallWhileACommandFillsIt) {
  // One run writes a million bytes without a line end, about fifteen times the 65536 allowed for
  // each log file. The closing false gives status 1 and so a message after the flood.
  const ToolResult run = AddNovak({"PEOPLEX_SYNC_DIR=" + root_ + "/cards",
                                   "PEOPLEX_SYNC_COMMAND=head -c 1000000 /dev/zero | tr '\\0' x; false",
                                   "XDG_STATE_HOME=" + root_ + "/state"},
                                  true, true);
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_EQ(Contacts(data_).size(), 2u);
  const std::string log = root_ + "/state/peoplex/peoplex.log";
  EXPECT_LE(TextOf(log).size(), 65536u);
  EXPECT_LE(TextOf(log + ".1").size(), 65536u);
  // A missing file reads as empty and would pass the limit above; this shows that the log really
  // was moved aside.
  EXPECT_GT(TextOf(log + ".1").size(), 0u);
  EXPECT_NE(TextOf(log).find("peoplex: the sync command failed (status 1)"), std::string::npos);
}

}  // namespace

// The installed launcher with a vCard folder configured: it syncs before the program starts and
// after it ends, runs the user's own command around both, takes its settings from the
// environment or from its file, and starts the program even when the sync fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

// Installs the build into a scratch folder, runs the launcher there on keys read from a file, and
// judges the run by the files and messages it leaves. The fixture prepares the installed tree, a
// home and a folder with one card before each test; AddNovak then runs one session, and Contacts
// and CardsText read back the two sides of the sync. The rounds inside a test share one scratch
// folder, so a round starts by removing the old data.
constexpr int kToolTimeoutMs = 30000;
const TestContact kNovak = {"Novak Jan", "Praha", "Dlouha 5", "02 123"};
// The e-mail address is not among the four values compared as a contact, so finding it in the
// folder afterwards shows that the sync kept it on the card.
const std::string kPhoneCard =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ada\r\nN:Lovelace;Ada;;;\r\nFN:Ada Lovelace\r\n"
    "ADR:;;12 St James's Square;London;;;\r\nTEL:+44 20 7946\r\nEMAIL:ada@example.org\r\nEND:VCARD\r\n";

// A file that cannot be opened reads as an empty string, so a missing log fails its comparison
// instead of stopping the test. Binary mode keeps each "\r\n" as it is.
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

class LauncherSync : public testing::Test {
 protected:
  void SetUp() override {
    root_ = scratch_.Path();
    fs::create_directory(root_ + "/home");
    const ToolResult made = RunTool({"cmake", "--install", PEOPLEX_BUILD_DIR, "--prefix", root_ + "/tree"},
                                    xtest::BaseEnvironment(), kToolTimeoutMs);
    // A fatal failure in SetUp makes googletest skip the test body, so nothing runs against a
    // half-installed tree.
    ASSERT_EQ(made.exit_status, 0) << made.errors;
    fs::create_directory(root_ + "/cards");
    std::ofstream(root_ + "/cards/ada.vcf", std::ios::binary) << kPhoneCard;
  }

  // Peoplex adds Novak and quits; `first_start` passes the notice of a folder without a data file.
  ToolResult AddNovak(const std::vector<std::string>& extra_env, bool first_start, bool from_menu = false) {
    const std::string keys_path = root_ + "/keys.txt";
    // Without the notice the keys are "1Novak Jan\rPraha\rDlouha 5\r02 123\r9y"; with it one more
    // "\r" comes first. The temporary stream closes at the end of the statement, so the file is
    // complete before the shell opens it.
    std::ofstream(keys_path, std::ios::binary) << (first_start ? "\r" : "") + std::string("1") + kNovak.name +
                                                      "\r" + kNovak.city + "\r" + kNovak.address + "\r" +
                                                      kNovak.tel + "\r9y";
    std::vector<std::string> environment = {"PATH=" + root_ + "/tree/bin:/usr/bin:/bin",
                                            "HOME=" + root_ + "/home", "LANG=C.UTF-8",
                                            "PEOPLEX_VIDEO=headless", "PEOPLEX_DIR=" + root_ + "/data"};
    environment.insert(environment.end(), extra_env.begin(), extra_env.end());
    // The second "sh" becomes $0 and the path $1. Through exec the launcher replaces the shell, so
    // the exit status is its own.
    return RunTool({"sh", "-c", from_menu ? "exec peoplex --from-menu < \"$1\"" : "exec peoplex < \"$1\"",
                    "sh", keys_path},
                   environment, kToolTimeoutMs);
  }

  std::vector<TestContact> Contacts() const { return DecodeDataFile(TextOf(root_ + "/data/peoplex.dat")); }

  ScratchFolder scratch_;
  std::string root_;
};

TEST_F(LauncherSync, TheFoldersCardsArriveAtTheStartAndPeoplexsLeaveAtTheEnd) {
  struct Case {
    const char* what;
    bool in_file;  // the settings in the configuration file, else in the environment
  };
  for (const Case& c : {Case{"environment", false}, Case{"configuration file", true}}) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_ + "/data");
    // The command appends to this log, so a log kept from the first round would show four lines in
    // the second.
    fs::remove(root_ + "/command.log");
    fs::remove_all(root_ + "/cards");
    fs::create_directory(root_ + "/cards");
    std::ofstream(root_ + "/cards/ada.vcf", std::ios::binary) << kPhoneCard;
    const std::string command = "echo ran >> " + root_ + "/command.log";
    std::vector<std::string> environment;
    if (c.in_file) {
      fs::create_directories(root_ + "/config/peoplex");
      // The leading "#" line checks that a comment in the settings file does no harm.
      std::ofstream(root_ + "/config/peoplex/sync")
          << "# where the phone's cards are\nfolder=" << root_ << "/cards\ncommand=" << command << "\n";
      environment = {"XDG_CONFIG_HOME=" + root_ + "/config"};
    } else {
      environment = {"PEOPLEX_SYNC_DIR=" + root_ + "/cards", "PEOPLEX_SYNC_COMMAND=" + command};
    }
    // No notice to pass: the sync before the start has already brought Ada into the data folder.
    const ToolResult run = AddNovak(environment, false);
    EXPECT_EQ(run.exit_status, 0) << run.errors;
    EXPECT_EQ(Contacts(), (std::vector<TestContact>{
                              {"Lovelace Ada", "London", "12 St James's Square", "+44 20 7946"}, kNovak}));
    const std::string cards = CardsText(root_ + "/cards");
    EXPECT_NE(cards.find("N:Novak;Jan;;;\r\n"), std::string::npos) << cards;
    EXPECT_NE(cards.find("EMAIL:ada@example.org"), std::string::npos) << cards;
    // One line for the sync before the program and one for the sync after it.
    EXPECT_EQ(TextOf(root_ + "/command.log"), "ran\nran\n");
    EXPECT_NE(run.errors.find("Peoplex: 1 added."), std::string::npos) << run.errors;
  }
}

// On standard error from a terminal, in the log when started from the menu.
TEST_F(LauncherSync, AFailedSyncIsReportedAndThePeoplexStartsAllTheSame) {
  // A plain file where a folder is expected makes the sync itself fail, while `false` below fails
  // the command with status 1.
  std::ofstream(root_ + "/not-a-folder") << "x";
  for (const bool from_menu : {false, true}) {
    SCOPED_TRACE(from_menu ? "from the menu" : "from a terminal");
    fs::remove_all(root_ + "/data");
    const ToolResult run = AddNovak({"PEOPLEX_SYNC_DIR=" + root_ + "/not-a-folder",
                                     "PEOPLEX_SYNC_COMMAND=false", "XDG_STATE_HOME=" + root_ + "/state"},
                                    true, from_menu);
    EXPECT_EQ(run.exit_status, 0) << run.errors;
    // With nothing synced, Novak alone shows that the program ran and saved.
    EXPECT_EQ(Contacts(), std::vector<TestContact>{kNovak});
    const std::string said = from_menu ? TextOf(root_ + "/state/peoplex/peoplex.log") : run.errors;
    EXPECT_NE(said.find("peoplex: the sync with " + root_ + "/not-a-folder failed"), std::string::npos)
        << said;
    EXPECT_NE(said.find("peoplex: the sync command failed (status 1): false"), std::string::npos) << said;
  }
}

}  // namespace

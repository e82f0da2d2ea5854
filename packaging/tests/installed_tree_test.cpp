// Peoplex as a user meets it once installed: the tree `cmake --install` lays out and the tree the
// Debian package unpacks to, each in a scratch folder, run with HOME and XDG_DATA_HOME in scratch
// folders too, headless and in a window on a private X server; and the package's control data and
// contents. The system's own folders are never touched; the package is never installed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shared_constants.h"
#include "tests/support/background_process.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/rgb_image.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/x_server.h"

namespace fs = std::filesystem;
using xtest::RunTool;
using xtest::ToolResult;

namespace {

constexpr int kToolTimeoutMs = 30000;
const std::string kDebFile = std::string(PEOPLEX_PACKAGE_DIR) + "/peoplex_2.0.0-1_" PEOPLEX_DEB_ARCH ".deb";

const TestContact kNovak = {"Novak Jan", "Praha", "Dlouha 5", "02 123"};
const TestContact kAbel = {"Abel Ana", "Celje", "Glavni trg 1", "03 111"};

// Main menu "1" and the four fields: the contact is added.
std::string AddKeys(const TestContact& contact) {
  return "1" + contact.name + "\r" + contact.city + "\r" + contact.address + "\r" + contact.tel + "\r";
}
constexpr const char* kQuitKeys = "9y";
// The notice of a first start in a folder without peoplex.dat waits for Enter.
constexpr const char* kPastTheNotice = "\r";

std::string Mode(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return "missing";
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(info.st_mode & 07777));
  return text;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// What build/dist holds beside the program and its three files: the run-time modules (*.so) and
// companion programs such as the converter. Whatever the build makes, the install must carry.
std::vector<std::string> BuiltParts() {
  std::vector<std::string> parts;
  for (const std::string& name : FolderEntries(PEOPLEX_DIST_DIR)) {
    const bool run_time_file = std::find(std::begin(kRunTimeFileNames), std::end(kRunTimeFileNames), name) !=
                               std::end(kRunTimeFileNames);
    if (name != "peoplex" && !run_time_file) parts.push_back(name);
  }
  return parts;
}

bool Built(const std::string& name) {
  const std::vector<std::string> parts = BuiltParts();
  return std::find(parts.begin(), parts.end(), name) != parts.end();
}

// Installed files, relative to the prefix.
std::set<std::string> ExpectedFiles() {
  std::set<std::string> files = {
      "bin/peoplex",
      "libexec/peoplex/peoplex",
      "share/peoplex/EGAVGA.BGI",
      "share/peoplex/TRIP.CHR",
      "share/peoplex/LITT.CHR",
      "share/applications/org.peoplex.Peoplex.desktop",
      "share/metainfo/org.peoplex.Peoplex.metainfo.xml",
      "share/icons/hicolor/48x48/apps/org.peoplex.Peoplex.png",
      "share/icons/hicolor/64x64/apps/org.peoplex.Peoplex.png",
      "share/icons/hicolor/128x128/apps/org.peoplex.Peoplex.png",
      "share/icons/hicolor/256x256/apps/org.peoplex.Peoplex.png",
      "share/icons/hicolor/scalable/apps/org.peoplex.Peoplex.svg",
      "share/man/man1/peoplex.1.gz",
      "share/doc/peoplex/README.md",
      "share/doc/peoplex/copyright",
      "share/doc/peoplex/changelog.gz",
      "share/doc/peoplex/changelog.Debian.gz",
  };
  for (const std::string& part : BuiltParts()) {
    files.insert((EndsWith(part, ".so") ? "libexec/peoplex/" : "bin/") + part);
  }
  if (PEOPLEX_HAS_CONVERTER_MAN_PAGE) files.insert("share/man/man1/peoplex-convert.1.gz");
  return files;
}

// Programs are executable; modules, like every shared library on Debian, are not.
bool Executable(const std::string& relative_path) {
  return !EndsWith(relative_path, ".so") &&
         (relative_path.rfind("bin/", 0) == 0 || relative_path.rfind("libexec/", 0) == 0);
}

enum class TreeKind { Install, Package };

std::string NameOf(TreeKind kind) { return kind == TreeKind::Install ? "CmakeInstall" : "UnpackedPackage"; }
void PrintTo(TreeKind kind, std::ostream* out) { *out << NameOf(kind); }

// A scratch folder holding an installed tree and a home folder. The launcher runs with a clean
// environment: PATH with the tree's bin first, HOME, LANG, the headless display and a printer file.
class InstalledTree : public ::testing::TestWithParam<TreeKind> {
 protected:
  void SetUp() override {
    root_ = scratch_.Path();
    home_ = root_ + "/home";
    fs::create_directory(home_);
    Install("tree");
  }

  void Install(const std::string& name) {
    const std::string tree = root_ + "/" + name;
    ToolResult made;
    if (GetParam() == TreeKind::Install) {
      made = RunTool({"cmake", "--install", PEOPLEX_BUILD_DIR, "--prefix", tree}, xtest::BaseEnvironment(),
                     kToolTimeoutMs);
      prefix_ = tree;
    } else {
      made = RunTool({"dpkg-deb", "-x", kDebFile, tree}, xtest::BaseEnvironment(), kToolTimeoutMs);
      prefix_ = tree + "/usr";
    }
    ASSERT_EQ(made.exit_status, 0) << made.errors;
  }

  std::vector<std::string> Environment(const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> environment = {"PATH=" + prefix_ + "/bin:/usr/bin:/bin", "HOME=" + home_,
                                            "LANG=C.UTF-8", "PEOPLEX_VIDEO=headless",
                                            "PEOPLEX_LPT1=" + root_ + "/printer.txt"};
    // An extra variable replaces the launcher's own of that name.
    for (const std::string& variable : extra) {
      const std::string name = variable.substr(0, variable.find('=') + 1);
      auto same = std::find_if(environment.begin(), environment.end(),
                               [&name](const std::string& entry) { return entry.rfind(name, 0) == 0; });
      if (same != environment.end()) {
        *same = variable;
      } else {
        environment.push_back(variable);
      }
    }
    return environment;
  }

  // `peoplex ARGUMENTS` found through PATH (or `command`, a path relative to the scratch folder,
  // where it runs), with `keys` on standard input.
  ToolResult Peoplex(const std::vector<std::string>& arguments, const std::string& keys,
                     const std::vector<std::string>& extra_env = {}, const std::string& command = "peoplex") {
    const std::string keys_path = root_ + "/keys.txt";
    WriteFileBytes(keys_path, keys);
    std::vector<std::string> argv = {"sh", "-c",      "keys=$1; shift; exec \"$@\" < \"$keys\"",
                                     "sh", keys_path, command};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunTool(argv, Environment(extra_env), kToolTimeoutMs);
  }

  std::string InstalledFile(const std::string& name) const {
    return fs::canonical(prefix_ + "/share/peoplex/" + name).string();
  }

  // The folder holds a symbolic link to each of the install's three files.
  void ExpectLinksToTheInstall(const std::string& folder) const {
    for (const char* name : kRunTimeFileNames) {
      const fs::path link = folder + "/" + name;
      ASSERT_TRUE(fs::is_symlink(link)) << link;
      EXPECT_EQ(fs::read_symlink(link).string(), InstalledFile(name));
    }
  }

  std::vector<TestContact> Contacts(const std::string& folder) const {
    return DecodeDataFile(ReadFileBytes(folder + "/peoplex.dat"));
  }

  ScratchFolder scratch_;
  std::string root_;
  std::string home_;
  std::string prefix_;
};

struct DataFolderCase {
  std::string what;
  std::vector<std::string> environment;  // added to the launcher's; ROOT stands for the scratch folder
  std::string folder;                    // relative to the scratch folder
};

std::string WithRoot(std::string text, const std::string& root) {
  const size_t at = text.find("ROOT");
  if (at != std::string::npos) text.replace(at, 4, root);
  return text;
}

TEST_P(InstalledTree, FirstStartMakesAPrivateDataFolderThatTheNextStartLoads) {
  const std::vector<DataFolderCase> cases = {
      {"HOME alone", {}, "home/.local/share/peoplex"},
      {"XDG_DATA_HOME", {"XDG_DATA_HOME=ROOT/xdg"}, "xdg/peoplex"},
      {"PEOPLEX_DIR before XDG_DATA_HOME",
       {"PEOPLEX_DIR=ROOT/chosen/contacts", "XDG_DATA_HOME=ROOT/xdg2"},
       "chosen/contacts"},
  };
  for (const DataFolderCase& test_case : cases) {
    SCOPED_TRACE(test_case.what);
    std::vector<std::string> environment;
    for (const std::string& variable : test_case.environment)
      environment.push_back(WithRoot(variable, root_));
    const std::string folder = root_ + "/" + test_case.folder;

    const ToolResult first = Peoplex({}, kPastTheNotice + AddKeys(kNovak) + kQuitKeys, environment);
    EXPECT_EQ(first.exit_status, 0) << first.output << first.errors;
    EXPECT_EQ(Mode(folder), "0700");
    ExpectLinksToTheInstall(folder);
    EXPECT_EQ(Contacts(folder), std::vector<TestContact>({kNovak}));

    const ToolResult second = Peoplex({}, AddKeys(kAbel) + kQuitKeys, environment);
    EXPECT_EQ(second.exit_status, 0) << second.output << second.errors;
    EXPECT_EQ(Contacts(folder), std::vector<TestContact>({kNovak, kAbel}));
  }
  EXPECT_FALSE(fs::exists(root_ + "/xdg2")) << "PEOPLEX_DIR should have won";
}

TEST_P(InstalledTree, AFolderArgumentWorksOnItsOwnFileDriverAndFonts) {
  const std::string folder = root_ + "/old machine";
  fs::create_directory(folder);
  fs::permissions(folder, fs::perms(0755));
  const std::string old_records = DataFileOf({kAbel});
  WriteFileBytes(folder + "/peoplex.dat", old_records);
  // Its own driver and triplex font, as copies; the small font is missing and gets a link.
  fs::copy_file(prefix_ + "/share/peoplex/EGAVGA.BGI", folder + "/EGAVGA.BGI");
  fs::copy_file(prefix_ + "/share/peoplex/TRIP.CHR", folder + "/TRIP.CHR");
  const std::string own_driver = ReadFileBytes(folder + "/EGAVGA.BGI");
  const std::string own_font = ReadFileBytes(folder + "/TRIP.CHR");

  // A relative name, which CDPATH must not send elsewhere, and a PEOPLEX_DIR the argument overrides;
  // the launcher itself called by a relative path too.
  const std::string launcher = fs::relative(prefix_ + "/bin/peoplex", root_).string();
  const ToolResult run = Peoplex({"old machine"}, AddKeys(kNovak) + kQuitKeys,
                                 {"CDPATH=" + home_, "PEOPLEX_DIR=" + root_ + "/unused"}, launcher);
  EXPECT_EQ(run.exit_status, 0) << run.output << run.errors;
  EXPECT_EQ(Contacts(folder), std::vector<TestContact>({kAbel, kNovak}));
  EXPECT_FALSE(fs::is_symlink(folder + "/EGAVGA.BGI"));
  EXPECT_FALSE(fs::is_symlink(folder + "/TRIP.CHR"));
  EXPECT_EQ(ReadFileBytes(folder + "/EGAVGA.BGI"), own_driver);
  EXPECT_EQ(ReadFileBytes(folder + "/TRIP.CHR"), own_font);
  ASSERT_TRUE(fs::is_symlink(folder + "/LITT.CHR"));
  EXPECT_EQ(fs::read_symlink(folder + "/LITT.CHR").string(), InstalledFile("LITT.CHR"));
  EXPECT_EQ(Mode(folder), "0755") << "an existing folder keeps its mode";
  EXPECT_FALSE(fs::exists(root_ + "/unused"));
  EXPECT_FALSE(fs::exists(home_ + "/.local"));
}

struct CommandLineCase {
  std::vector<std::string> arguments;
  int exit_status;
  std::string out_begins;    // standard output starts with this
  std::string err_contains;  // standard error holds this; empty: standard error is empty
};

TEST_P(InstalledTree, CommandLineAnswersAndRefusalsStartNothing) {
  const std::vector<CommandLineCase> cases = {
      {{"--help"}, 0, "Usage: peoplex [--from-menu] [FOLDER]\n", ""},
      {{"--version"}, 0, "peoplex 2.0\n", ""},
      {{"-x"}, 2, "", "unknown option '-x'"},
      {{"--verbose"}, 2, "", "unknown option '--verbose'"},
      {{"-"}, 2, "", "unknown option '-'"},
      {{"one", "two"}, 2, "", "only one data folder"},
      {{""}, 2, "", "empty"},
  };
  for (const CommandLineCase& test_case : cases) {
    SCOPED_TRACE(test_case.arguments.empty() ? "" : test_case.arguments[0]);
    const ToolResult run = Peoplex(test_case.arguments, kQuitKeys);
    EXPECT_EQ(run.exit_status, test_case.exit_status);
    EXPECT_EQ(run.output.substr(0, test_case.out_begins.size()), test_case.out_begins);
    if (test_case.out_begins.empty()) {
      EXPECT_EQ(run.output, "");
    }
    if (test_case.err_contains.empty()) {
      EXPECT_EQ(run.errors, "");
    } else {
      EXPECT_NE(run.errors.find(test_case.err_contains), std::string::npos) << run.errors;
    }
  }
  EXPECT_EQ(FolderEntries(root_), std::vector<std::string>({"home", "keys.txt", "tree"}));
  EXPECT_EQ(FolderEntries(home_), std::vector<std::string>());
}

TEST_P(InstalledTree, TheDataFolderOutlivesTheTreeAndANewInstallPicksItUp) {
  const std::string folder = home_ + "/.local/share/peoplex";
  ASSERT_EQ(Peoplex({}, kPastTheNotice + AddKeys(kNovak) + kQuitKeys).exit_status, 0);
  fs::remove_all(root_ + "/tree");

  EXPECT_EQ(Contacts(folder), std::vector<TestContact>({kNovak}));
  for (const char* name : kRunTimeFileNames) {
    EXPECT_TRUE(fs::is_symlink(folder + "/" + name)) << name;
    EXPECT_FALSE(fs::exists(folder + "/" + name)) << name << " should point into the removed tree";
  }

  // Installed again elsewhere: the links the old tree left dangling are renewed.
  Install("another tree");
  const ToolResult again = Peoplex({}, AddKeys(kAbel) + kQuitKeys);
  EXPECT_EQ(again.exit_status, 0) << again.output << again.errors;
  ExpectLinksToTheInstall(folder);
  EXPECT_EQ(Contacts(folder), std::vector<TestContact>({kNovak, kAbel}));
}

TEST_P(InstalledTree, HoldsTheLayoutAndNothingElse) {
  std::set<std::string> found;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(prefix_)) {
    if (entry.is_directory()) continue;
    const std::string relative = fs::relative(entry.path(), prefix_).string();
    found.insert(relative);
    EXPECT_EQ(Mode(entry.path()), Executable(relative) ? "0755" : "0644") << relative;
  }
  if (GetParam() == TreeKind::Package) {
    EXPECT_EQ(found.erase("share/lintian/overrides/peoplex"), 1u);
    EXPECT_EQ(FolderEntries(root_ + "/tree"), std::vector<std::string>({"usr"}));
  }
  EXPECT_EQ(found, ExpectedFiles());
  // No text file installed knows where it was built (the plain install's binaries keep their
  // debugging data, which names the build folder but is never read at run time).
  const ToolResult grep = RunTool({"grep", "-r", "-l", "-I", PEOPLEX_BUILD_DIR, prefix_},
                                  xtest::BaseEnvironment(), kToolTimeoutMs);
  EXPECT_EQ(grep.output, "");
}

TEST_P(InstalledTree, TheConverterFindsTheSameDataFile) {
  if (!Built("peoplex-convert")) GTEST_SKIP() << "this build has no peoplex-convert";
  ASSERT_EQ(Peoplex({}, kPastTheNotice + AddKeys(kNovak) + kQuitKeys).exit_status, 0);
  const ToolResult exported =
      RunTool({"peoplex-convert", "export", "--format", "csv"}, Environment(), kToolTimeoutMs);
  EXPECT_EQ(exported.exit_status, 0) << exported.errors;
  EXPECT_NE(exported.output.find("Novak Jan"), std::string::npos) << exported.output;
}

// ---- The window, started as the desktop starts it ----

constexpr const char* kWindowTitle = "Peoplex v2.0";
constexpr int kWindowTimeoutMs = 15000;
constexpr int kPollIntervalMs = 20;

// The value of `key` in the [Desktop Entry] group.
std::string DesktopEntryValue(const std::string& path, const std::string& key) {
  std::istringstream lines(ReadFileBytes(path));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "";
}

bool AwaitTraceLine(const std::string& trace_path, const std::string& prefix,
                    xtest::BackgroundProcess& process) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWindowTimeoutMs);
  while (std::chrono::steady_clock::now() < deadline && process.Running()) {
    std::istringstream lines(ReadFileBytes(trace_path));
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind(prefix, 0) == 0) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollIntervalMs));
  }
  return false;
}

// xprop's answer for one property of the window: what follows "NAME = "; empty when the window has
// no such property. A format ("32c": 32-bit numbers) replaces xprop's own rendering of the type.
std::string WindowProperty(const xtest::XServer& server, unsigned long window, const std::string& name,
                           const std::string& format = "") {
  std::vector<std::string> argv = {"xprop", "-id", std::to_string(window), "-notype"};
  if (!format.empty()) argv.insert(argv.end(), {"-f", name, format, " = $0+\n"});
  argv.push_back(name);
  const ToolResult xprop = RunTool(argv, server.ClientEnvironment(), kToolTimeoutMs);
  const std::string lead = name + " = ";
  if (xprop.exit_status != 0 || xprop.output.rfind(lead, 0) != 0) return "";
  std::string value = xprop.output.substr(lead.size());
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
  return value;
}

// _NET_WM_ICON holds width, height, then ARGB pixels; as the RGB picture a PNG reader makes of the
// same icon, transparent pixels on black.
std::optional<xtest::RgbImage> IconOfWindow(const std::string& property) {
  std::vector<uint32_t> values;
  std::istringstream numbers(property);
  std::string number;
  while (std::getline(numbers, number, ',')) values.push_back(static_cast<uint32_t>(std::stoul(number)));
  if (values.size() < 2 || values.size() != 2 + static_cast<size_t>(values[0]) * values[1])
    return std::nullopt;
  xtest::RgbImage icon;
  icon.width_px = static_cast<int>(values[0]);
  icon.height_px = static_cast<int>(values[1]);
  for (size_t i = 2; i < values.size(); ++i) {
    const uint32_t argb = values[i];
    const bool opaque = (argb >> 24) == 0xFF;
    EXPECT_TRUE(opaque || (argb >> 24) == 0) << "pixel " << i - 2 << " is half transparent";
    for (int shift : {16, 8, 0}) icon.rgb.push_back(opaque ? static_cast<uint8_t>(argb >> shift) : 0);
  }
  return icon;
}

TEST_P(InstalledTree, TheDesktopEntryStartsAWindowThatSavesIntoTheDataFolder) {
  if (!Built("peoplex-window.so")) GTEST_SKIP() << "this build has no window module";
  xtest::XServer server(1024, 768);
  ASSERT_EQ(server.Failure(), "");
  const std::string entry = prefix_ + "/share/applications/org.peoplex.Peoplex.desktop";
  const std::string exec = DesktopEntryValue(entry, "Exec");
  ASSERT_EQ(exec, "peoplex --from-menu") << "the test runs the Exec line as these two words";

  // The desktop's environment: the display, PATH with the install, a home of its own.
  std::vector<std::string> environment = server.ClientEnvironment();
  for (std::string& variable : environment) {
    if (variable.rfind("PATH=", 0) == 0) variable = "PATH=" + prefix_ + "/bin:/usr/bin:/bin";
    if (variable.rfind("HOME=", 0) == 0) variable = "HOME=" + home_;
  }
  environment.push_back("XDG_DATA_HOME=" + root_ + "/xdg");
  environment.push_back("PEOPLEX_TRACE=" + root_ + "/trace.txt");
  environment.push_back("PEOPLEX_LPT1=" + root_ + "/printer.txt");
  xtest::ProcessLaunch launch;
  launch.argv = {"peoplex", "--from-menu"};
  launch.environment = environment;
  launch.out_path = root_ + "/out.txt";
  launch.err_path = root_ + "/err.txt";
  xtest::BackgroundProcess program;
  ASSERT_TRUE(program.Start(launch)) << program.Failure();

  // The launcher hands its process over to the program, so the window carries the launcher's pid.
  const std::string log = home_ + "/.local/state/peoplex/peoplex.log";
  const unsigned long window = server.WaitForWindow(program.Pid(), kWindowTitle, kWindowTimeoutMs);
  ASSERT_NE(window, 0u) << "no window appeared; its log:\n" << ReadFileBytes(log);

  // A second start from the menu brings this window forward and ends; no second window opens.
  xtest::ProcessLaunch again = launch;
  again.err_path = root_ + "/err-again.txt";
  xtest::BackgroundProcess second;
  ASSERT_TRUE(second.Start(again)) << second.Failure();
  EXPECT_EQ(second.WaitForExit(kWindowTimeoutMs), std::optional<int>(0));
  EXPECT_NE(ReadFileBytes(log).find("peoplex: already running in " +
                                    fs::canonical(root_ + "/xdg/peoplex").string() + " (process " +
                                    std::to_string(program.Pid()) + "): its window is brought forward\n"),
            std::string::npos)
      << ReadFileBytes(log);

  // The desktop groups the window under the entry: its class is the entry's StartupWMClass, and
  // it shows the entry's icon.
  const std::string wm_class = DesktopEntryValue(entry, "StartupWMClass");
  ASSERT_NE(wm_class, "");
  EXPECT_EQ(WindowProperty(server, window, "WM_CLASS"), "\"" + wm_class + "\", \"" + wm_class + "\"");
  const std::optional<xtest::RgbImage> icon =
      IconOfWindow(WindowProperty(server, window, "_NET_WM_ICON", "32c"));
  const std::optional<xtest::RgbImage> entry_icon = xtest::ReadPng(
      prefix_ + "/share/icons/hicolor/64x64/apps/" + DesktopEntryValue(entry, "Icon") + ".png");
  ASSERT_TRUE(icon.has_value()) << "the window has no icon";
  ASSERT_TRUE(entry_icon.has_value());
  EXPECT_EQ(icon->width_px, entry_icon->width_px);
  EXPECT_EQ(icon->rgb, entry_icon->rgb) << "the window's icon differs from the menu's";

  ASSERT_TRUE(server.Focus(window));
  // Past the first start's notice, then a contact typed into the form.
  ASSERT_TRUE(server.Xdotool({"key", "--delay", "15", "Return"}));
  ASSERT_TRUE(server.Xdotool({"type", "--delay", "15", "1"}));
  for (const std::string& field : {kNovak.name, kNovak.city, kNovak.address, kNovak.tel}) {
    ASSERT_TRUE(server.Xdotool({"type", "--delay", "15", "--", field}));
    ASSERT_TRUE(server.Xdotool({"key", "--delay", "15", "Return"}));
  }
  ASSERT_TRUE(AwaitTraceLine(root_ + "/trace.txt", "readline 34 17 ", program))
      << "the telephone field was never read";
  ASSERT_TRUE(server.RequestClose(window));

  EXPECT_EQ(program.WaitForExit(kWindowTimeoutMs), std::optional<int>(0));
  EXPECT_EQ(Contacts(root_ + "/xdg/peoplex"), std::vector<TestContact>({kNovak}));
  // Everything went to the log, nothing to the desktop's own standard error.
  EXPECT_EQ(ReadFileBytes(root_ + "/err.txt"), "");
  EXPECT_EQ(ReadFileBytes(root_ + "/err-again.txt"), "");
}

// The XDG base directory rules: a relative path in their variables is not valid and is ignored,
// with a line saying so; HOME is only needed when nothing else names the folder.
TEST_P(InstalledTree, RelativeXdgAndHomePathsAreIgnoredWithALine) {
  struct Case {
    std::string what;
    std::vector<std::string> environment;  // ROOT stands for the scratch folder
    int exit_status;
    std::string folder;  // relative to the scratch folder; empty when none may be made
    std::string errors;
  };
  const std::vector<Case> cases = {
      {"a relative XDG_DATA_HOME",
       {"XDG_DATA_HOME=xdg"},
       0,
       "home/.local/share/peoplex",
       "peoplex: XDG_DATA_HOME is not an absolute path ('xdg'); it is ignored\n"},
      {"a relative HOME beside an absolute XDG_DATA_HOME",
       {"HOME=home", "XDG_DATA_HOME=ROOT/xdg"},
       0,
       "xdg/peoplex",
       ""},
      {"a relative HOME alone",
       {"HOME=home"},
       1,
       "",
       "peoplex: HOME is not an absolute path ('home'); it is ignored\n"
       "peoplex: neither PEOPLEX_DIR, an absolute XDG_DATA_HOME nor an absolute HOME is set\n"},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.what);
    std::vector<std::string> environment;
    for (const std::string& variable : test_case.environment)
      environment.push_back(WithRoot(variable, root_));
    // The run's folder is the scratch folder, so that a relative path would land there.
    const ToolResult run = Peoplex({"-c", "cd \"$1\" && exec peoplex", "sh", root_},
                                   kPastTheNotice + std::string(kQuitKeys), environment, "sh");
    EXPECT_EQ(run.exit_status, test_case.exit_status) << run.errors;
    EXPECT_EQ(run.errors, test_case.errors);
    if (!test_case.folder.empty()) {
      EXPECT_TRUE(fs::exists(root_ + "/" + test_case.folder + "/peoplex.dat"));
    }
    EXPECT_FALSE(fs::exists(root_ + "/xdg/peoplex") && test_case.folder != "xdg/peoplex");
    EXPECT_FALSE(fs::exists(root_ + "/home/home"));
    fs::remove_all(root_ + "/home/.local");
    fs::remove_all(root_ + "/xdg");
  }
}

// From the menu standard error goes to a log in the state folder, which is moved aside once it
// has grown past 64 KiB; from a terminal it stays where it is.
TEST_P(InstalledTree, FromTheMenuStandardErrorGoesToABoundedLog) {
  const std::string logs = root_ + "/state/peoplex";
  fs::create_directories(logs);
  const std::string old_lines(70000, 'x');
  ASSERT_TRUE(WriteFileBytes(logs + "/peoplex.log", old_lines));
  const std::vector<std::string> environment = {"XDG_STATE_HOME=" + root_ + "/state",
                                                "PEOPLEX_LPT1=/nonexistent/printer.txt"};
  const std::string keys = kPastTheNotice + std::string("71\r3") + kQuitKeys;
  const ToolResult menu = Peoplex({"--from-menu"}, keys, environment);
  EXPECT_EQ(menu.exit_status, 0);
  EXPECT_EQ(menu.errors, "");
  EXPECT_EQ(ReadFileBytes(logs + "/peoplex.log.1"), old_lines);
  const std::string log = ReadFileBytes(logs + "/peoplex.log");
  EXPECT_EQ(log.rfind("peoplex: started from the menu on ", 0), 0u) << log;
  const std::string not_ready =
      "peoplex: printer not ready: /nonexistent/printer.txt could not be opened when Peoplex started (No "
      "such "
      "file or directory)\n";
  EXPECT_NE(log.find(not_ready), std::string::npos) << log;

  const ToolResult terminal = Peoplex({}, "71\r3" + std::string(kQuitKeys), environment);
  EXPECT_EQ(terminal.exit_status, 0);
  EXPECT_EQ(terminal.errors, not_ready);
  EXPECT_EQ(ReadFileBytes(logs + "/peoplex.log"), log);
}

INSTANTIATE_TEST_SUITE_P(Trees, InstalledTree, ::testing::Values(TreeKind::Install, TreeKind::Package),
                         [](const ::testing::TestParamInfo<TreeKind>& info) { return NameOf(info.param); });

// ---- The package file itself ----

ToolResult DpkgDeb(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"dpkg-deb"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunTool(argv, xtest::BaseEnvironment(), kToolTimeoutMs);
}

std::string Field(const std::string& name) {
  const ToolResult field = DpkgDeb({"--field", kDebFile, name});
  EXPECT_EQ(field.exit_status, 0) << field.errors;
  return field.output;
}

TEST(InstalledTreePackage, ControlDataNamesTheComputedDependenciesAndNoMaintainerScripts) {
  ASSERT_TRUE(fs::exists(kDebFile)) << kDebFile;
  const ToolResult info = DpkgDeb({"--info", kDebFile});
  ASSERT_EQ(info.exit_status, 0) << info.errors;
  std::printf("%s", info.output.c_str());

  EXPECT_EQ(Field("Package"), "peoplex\n");
  EXPECT_EQ(Field("Version"), "2.0.0-1\n");
  EXPECT_EQ(Field("Architecture"), PEOPLEX_DEB_ARCH "\n");
  EXPECT_EQ(Field("Section"), "misc\n");
  const std::string description = Field("Description");
  EXPECT_EQ(description.substr(0, description.find('\n')),
            "contacts directory for one person at one keyboard");
  EXPECT_GT(std::count(description.begin(), description.end(), '\n'), 5);
  // Versioned names come from dpkg-shlibdeps, which reads what the binaries link.
  const std::string depends = Field("Depends");
  std::vector<std::string> libraries = {"libc6 (>= ", "libstdc++6 (>= "};
  if (Built("peoplex-window.so")) libraries.push_back("libsdl2-2.0-0 (>= ");
  if (Built("peoplex-print-queue.so")) libraries.push_back("libcups2 (>= ");
  for (const std::string& library : libraries) {
    EXPECT_NE(depends.find(library), std::string::npos) << library << " missing from " << depends;
  }
  if (Built("peoplex-window.so")) {
    // A Wayland desktop draws no title bar or close button without SDL's decoration plugin.
    EXPECT_NE(Field("Recommends").find("libdecor-0-plugin-1-cairo"), std::string::npos);
    EXPECT_NE(depends.find("libwayland-client0"), std::string::npos) << depends;
  }

  // Only control data: no script runs at installation or removal, so none can touch a home folder.
  ScratchFolder scratch;
  const ToolResult control = DpkgDeb({"--control", kDebFile, scratch.Path() + "/control"});
  ASSERT_EQ(control.exit_status, 0) << control.errors;
  EXPECT_EQ(FolderEntries(scratch.Path() + "/control"), std::vector<std::string>({"control", "md5sums"}));
}

TEST(InstalledTreePackage, ContentsAreTheLayoutUnderUsrOwnedByRoot) {
  const ToolResult contents = DpkgDeb({"--contents", kDebFile});
  ASSERT_EQ(contents.exit_status, 0) << contents.errors;
  std::set<std::string> files;
  std::istringstream lines(contents.output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string mode, owner, size, date, time, path;
    words >> mode >> owner >> size >> date >> time >> path;
    EXPECT_EQ(owner, "root/root") << path;
    EXPECT_EQ(path.rfind("./usr/", 0), 0u) << path;
    if (mode[0] == 'd') {
      EXPECT_EQ(mode, "drwxr-xr-x") << path;
      continue;
    }
    const std::string relative = path.substr(std::string("./usr/").size());
    EXPECT_EQ(mode, Executable(relative) ? "-rwxr-xr-x" : "-rw-r--r--") << path;
    files.insert(relative);
  }
  std::set<std::string> expected = ExpectedFiles();
  expected.insert("share/lintian/overrides/peoplex");
  EXPECT_EQ(files, expected);
}

}  // namespace

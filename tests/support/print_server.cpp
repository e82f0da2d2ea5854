// The private scheduler: its folder, its two configuration files, the test backend and the
// pass-through driver, the start and the bounded waits, and the clean-up. The scheduler runs
// backends as user lp (as the current user when the test is not root).
#include "tests/support/print_server.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace printtest {

namespace {

namespace fs = std::filesystem;

// Runs a print scheduler of the test's own, with its socket, configuration, spool and output in
// one scratch folder. The constructor starts it and waits until lpstat sees it running; queues
// added afterwards lead to the backend script, which appends each job's title and options, and its
// document unless a report is set, to files under out. The reading methods look into those files
// or the spool, or ask the scheduler through Tool, whose environment points at the private socket.
// The destructor ends the scheduler before it removes the folder.
constexpr int kStartTimeoutMs = 10000;
constexpr int kStopTimeoutMs = 10000;
constexpr int kPollIntervalMs = 10;
constexpr const char* kScheduler = "/usr/sbin/cupsd";
constexpr const char* kSystemServerBin = "/usr/lib/cups";
// This is both the script's file name in bin/backend and the scheme of the device URIs, which is
// how the scheduler finds the backend. The script strips the same prefix from DEVICE_URI, so the
// two must change together.
constexpr const char* kBackendName = "peoplex-test";

// The test printer. It runs as the scheduler's backend user, with the job's title as $3 and the
// document on standard input (or in the file $6).
constexpr const char* kBackend = R"SH(#!/bin/sh
# Appends every job to the file its device URI names, and the job's title to that name with
# ".titles" and its options to that name with ".options". With "?report=REASON" it prints nothing and reports REASON instead, then stops the
# queue ("&stop=1") or keeps the job running as a printer that waits to come back ("&hold=1").
if [ $# -eq 0 ]; then
  echo 'direct peoplex-test "Unknown" "Peoplex test printer"'
  exit 0
fi
target=${DEVICE_URI#peoplex-test:}
output=${target%%\?*}
query=
case $target in *\?*) query=${target#*\?} ;; esac
report=
stop=
hold=
IFS='&'
for pair in $query; do
  case $pair in
    report=*) report=${pair#report=} ;;
    stop=1) stop=1 ;;
    hold=1) hold=1 ;;
  esac
done
printf '%s\n' "$3" >>"$output.titles"
printf '%s\n' "$5" >>"$output.options"
if [ -n "$report" ]; then
  echo "STATE: +$report" >&2
  [ -n "$hold" ] && exec sleep 60
  [ -n "$stop" ] && exit 4
  exit 0
fi
if [ $# -ge 6 ]; then cat "$6" >>"$output"; else cat >>"$output"; fi
)SH";

// A text queue whose documents reach the backend unchanged: "-" is the scheduler's own null filter, so
// no filter package is needed.
constexpr const char* kPassThroughPpd = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "PEOPLEXT.PPD"
*Manufacturer: "Peoplex"
*Product: "(Peoplex test printer)"
*ModelName: "Peoplex text pass-through"
*ShortNickName: "Peoplex text pass-through"
*NickName: "Peoplex text pass-through"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*cupsFilter2: "text/plain text/plain 0 -"
*OpenUI *PageSize: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: ""
*CloseUI: *PageSize
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
)PPD";

// The mode is set after the write, so the umask cannot take bits away from it.
bool WriteText(const std::string& path, const std::string& text, mode_t mode) {
  return WriteFileBytes(path, text) && chmod(path.c_str(), mode) == 0;
}

// An empty user or group means that the lookup failed. Start gives up in that case before it uses
// the ids, so their zeros never stand for root by accident.
struct BackendUser {
  std::string user;
  std::string group;
  uid_t uid = 0;
  gid_t gid = 0;
};

// Root runs backends as lp, as the system does; anyone else can only run them as themselves.
BackendUser ChooseBackendUser() {
  BackendUser chosen;
  const passwd* account = geteuid() == 0 ? getpwnam("lp") : getpwuid(geteuid());
  if (account == nullptr) return chosen;
  const group* primary = getgrgid(account->pw_gid);
  chosen.user = account->pw_name;
  chosen.group = primary != nullptr ? primary->gr_name : "";
  chosen.uid = account->pw_uid;
  chosen.gid = account->pw_gid;
  return chosen;
}

// The steady clock keeps the waits right when the system time is changed.
bool Elapsed(std::chrono::steady_clock::time_point start, int timeout_ms) {
  return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeout_ms);
}

}  // namespace

// A failed start becomes a test failure and not an exception, so the object still exists and its
// destructor cleans up whatever Start had made.
PrintServer::PrintServer() {
  if (!Start()) ADD_FAILURE() << "print scheduler: " << failure_;
}

// The order matters: the scheduler works inside the folder, so it has to be gone before the folder
// is removed.
PrintServer::~PrintServer() {
  if (scheduler_.Running()) {
    scheduler_.SendSignal(SIGTERM);
    // Reported only when the wait brought no status and the process is still there, so one that
    // ends right at the limit is not blamed.
    if (!scheduler_.WaitForExit(kStopTimeoutMs).has_value() && scheduler_.Running()) {
      ADD_FAILURE() << "print scheduler did not stop within " << kStopTimeoutMs << " ms; killed";
    }
  }
  scheduler_.Kill();
  // Without a scratch folder there is nothing to remove, and no empty path reaches remove_all.
  if (folder_.empty()) return;
  // A failure added by this class counts too, so a failed start or a slow stop also keeps the
  // folder with its logs.
  if (::testing::Test::HasFailure()) {
    std::fprintf(stderr, "print scheduler folder kept: %s\n", folder_.c_str());
    return;
  }
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

// CUPS clients take a socket path in CUPS_SERVER as the server to talk to. CUPS_SERVERROOT makes
// them look for client settings in the test's folder and not in the system's.
std::vector<std::pair<std::string, std::string>> PrintServer::ClientEnvironment() const {
  return {{"CUPS_SERVER", socket_}, {"CUPS_SERVERROOT", folder_ + "/root"}};
}

// LANG=C matters for more than tidiness: Start and Reasons compare lpstat's English wording. HOME
// in the scratch folder keeps the user's own printer settings out.
std::vector<std::string> PrintServer::ToolEnvironment() const {
  std::vector<std::string> environment = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "HOME=" + folder_, "LANG=C"};
  for (const auto& [name, value] : ClientEnvironment()) environment.push_back(name + "=" + value);
  return environment;
}

xtest::ToolResult PrintServer::Tool(const std::vector<std::string>& command, int timeout_ms) const {
  return xtest::RunTool(command, ToolEnvironment(), timeout_ms);
}

// Works in a fixed order: folders and their owners, links to the system's programs, configuration
// files, then the launch and the wait for an answer. A step that returns false first leaves its
// cause in failure_, which the constructor reports.
bool PrintServer::Start() {
  folder_ = MakeScratchFolder("print");
  if (folder_.empty()) {
    failure_ = "cannot make a folder under /tmp";
    return false;
  }
  // Linux limits a socket's path to about 108 bytes, so the scratch folder's path has to stay
  // short.
  socket_ = folder_ + "/cups.sock";
  const BackendUser backend = ChooseBackendUser();
  if (backend.user.empty() || backend.group.empty()) {
    failure_ = "no user to run backends as";
    return false;
  }
  // The scheduler's backend user walks into the folder to its backend and its output.
  chmod(folder_.c_str(), 0755);
  std::error_code error;
  for (const char* sub : {"root", "spool", "spool/tmp", "cache", "state", "log", "bin/backend", "out"}) {
    fs::create_directories(folder_ + "/" + sub, error);
  }
  // The group may pass through the spool without listing it, and others are kept out. The sticky
  // bit on spool/tmp lets users who reach it create files but remove only their own.
  chmod((folder_ + "/spool").c_str(), 0710);
  chmod((folder_ + "/spool/tmp").c_str(), 01777);
  // An owner of -1 leaves the owner as it is, so only the group changes.
  if (chown((folder_ + "/spool").c_str(), static_cast<uid_t>(-1), backend.gid) != 0) {
    failure_ = "cannot hand the spool folder to group " + backend.group;
    return false;
  }
  // The backend creates its output files here under this account. Without root it is the current
  // user's own account.
  if (chown((folder_ + "/out").c_str(), backend.uid, backend.gid) != 0) {
    failure_ = "cannot hand the output folder to " + backend.user;
    return false;
  }
  // ServerBin will name the test's bin folder, so the scheduler looks there for its helper
  // programs. These come in as links where the system has them, while bin/backend is a real folder
  // holding the test backend alone.
  for (const char* sub : {"daemon", "filter", "notifier", "monitor", "driver", "cgi-bin"}) {
    const std::string system_folder = std::string(kSystemServerBin) + "/" + sub;
    if (fs::exists(system_folder)) fs::create_symlink(system_folder, folder_ + "/bin/" + sub, error);
  }
  const std::string files_conf = folder_ + "/cups-files.conf";
  const std::string cupsd_conf = folder_ + "/cupsd.conf";
  // Every folder the scheduler uses is the test's own; only the program folders and data are shared.
  const std::vector<std::pair<std::string, std::string>> files_settings = {
      {"ServerRoot", folder_ + "/root"},
      {"RequestRoot", folder_ + "/spool"},
      {"TempDir", folder_ + "/spool/tmp"},
      {"CacheDir", folder_ + "/cache"},
      {"StateDir", folder_ + "/state"},
      {"ServerBin", folder_ + "/bin"},
      {"DataDir", "/usr/share/cups"},
      {"AccessLog", folder_ + "/log/access_log"},
      {"ErrorLog", folder_ + "/log/error_log"},
      {"PageLog", folder_ + "/log/page_log"},
      {"Printcap", folder_ + "/printcap"},
      {"FileDevice", "Yes"},
      {"SystemGroup", "root"},
      {"User", backend.user},
      {"Group", backend.group},
  };
  std::string files_text;
  for (const auto& [directive, value] : files_settings) files_text += directive + " " + value + "\n";
  // The socket is the single listening address, so no network port is taken and several schedulers
  // can run side by side. The open location and policy let lpadmin work without a password.
  const std::string cupsd_text =
      "Listen " + socket_ +
      "\n"
      "Browsing No\n"
      "BrowseLocalProtocols none\n"
      "WebInterface No\n"
      "DefaultAuthType None\n"
      "LogLevel info\n"
      "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
      "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
  // The backend's 0755 does more than make it executable: a CUPS scheduler running as root starts
  // a backend closed to other users as root, and one open to them as the configured user.
  if (!WriteText(files_conf, files_text, 0644) || !WriteText(cupsd_conf, cupsd_text, 0644) ||
      !WriteText(folder_ + "/bin/backend/" + kBackendName, kBackend, 0755) ||
      !WriteText(folder_ + "/text.ppd", kPassThroughPpd, 0644)) {
    failure_ = "cannot write the configuration in " + folder_;
    return false;
  }

  xtest::ProcessLaunch launch;
  // With -f cupsd stays in the foreground, so scheduler_ holds the scheduler itself and its
  // signals and waits reach the right process.
  launch.argv = {kScheduler, "-f", "-c", cupsd_conf, "-s", files_conf};
  launch.environment = ToolEnvironment();
  launch.out_path = folder_ + "/log/cupsd.out";
  launch.err_path = folder_ + "/log/cupsd.err";
  if (!scheduler_.Start(launch)) {
    failure_ = "cannot start " + std::string(kScheduler) + ": " + scheduler_.Failure();
    return false;
  }
  const auto start = std::chrono::steady_clock::now();
  // The whole output must match, so an error message or empty output counts as not ready. The
  // limit is checked between calls, so the wait can overrun it by one lpstat run.
  while (Tool({"lpstat", "-r"}).output != "scheduler is running\n") {
    // A scheduler that has ended will not answer any more, so the loop stops here without using up
    // the time limit, and the message carries its logs.
    if (!scheduler_.Running()) {
      failure_ = "cupsd ended at once: " + ReadFileBytes(folder_ + "/log/cupsd.err") +
                 ReadFileBytes(folder_ + "/log/error_log");
      return false;
    }
    if (Elapsed(start, kStartTimeoutMs)) {
      failure_ = "cupsd did not answer within " + std::to_string(kStartTimeoutMs) + " ms";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollIntervalMs));
  }
  return true;
}

// A failing command both adds a test failure, with its words, status and error text, and returns
// false, so callers need not report it again.
bool PrintServer::Admin(const std::vector<std::string>& command) {
  const xtest::ToolResult result = Tool(command);
  if (result.exit_status == 0) return true;
  std::string line;
  for (const std::string& word : command) line += word + " ";
  ADD_FAILURE() << line << "failed (" << result.exit_status << "): " << result.errors;
  return false;
}

// Builds the device URI that the backend script takes apart. Queue q with report media-empty and
// stop_queue ends in "/out/q.txt?report=media-empty&stop=1".
bool PrintServer::AddQueue(const std::string& name, const DeviceBehaviour& device,
                           const std::vector<std::string>& model) {
  std::string uri = std::string(kBackendName) + ":" + folder_ + "/out/" + name + ".txt";
  // The script looks at stop and hold only when it has a reason to report, so they are left out
  // without one.
  if (!device.report.empty()) {
    uri += "?report=" + device.report;
    if (device.stop_queue) uri += "&stop=1";
    if (device.hold) uri += "&hold=1";
  }
  // The place of -E counts: after -p it enables the queue and lets it accept jobs, while before it
  // lpadmin would read it as a request for encryption.
  std::vector<std::string> command = {"lpadmin", "-p", name, "-E", "-v", uri};
  command.insert(command.end(), model.begin(), model.end());
  return Admin(command);
}

bool PrintServer::AddTextQueue(const std::string& name, const DeviceBehaviour& device) {
  return AddQueue(name, device, {"-P", folder_ + "/text.ppd"});
}

bool PrintServer::AddRawQueue(const std::string& name, const DeviceBehaviour& device) {
  return AddQueue(name, device, {"-m", "raw"});
}

// The script appends, so this is the text of all the queue's printed jobs in one string. It is
// empty while nothing has been printed.
std::string PrintServer::Printed(const std::string& queue) const {
  return ReadFileBytes(folder_ + "/out/" + queue + ".txt");
}

// One entry per job, in the order the backend ran them. The script writes this line before it
// looks at the report, so jobs that print nothing are listed too.
std::vector<std::string> PrintServer::JobOptions(const std::string& queue) const {
  std::vector<std::string> options;
  std::istringstream lines(ReadFileBytes(folder_ + "/out/" + queue + ".txt.options"));
  for (std::string line; std::getline(lines, line);) options.push_back(line);
  return options;
}

// Titles are split at line ends, so a title that contained one would come back as two entries.
std::vector<std::string> PrintServer::JobTitles(const std::string& queue) const {
  std::vector<std::string> titles;
  std::istringstream lines(ReadFileBytes(folder_ + "/out/" + queue + ".txt.titles"));
  for (std::string line; std::getline(lines, line);) titles.push_back(line);
  return titles;
}

// Returns the rest of the first "Alerts: " line in lpstat's long listing, or an empty string when
// there is none.
std::string PrintServer::Reasons(const std::string& queue) {
  const std::string listing = Tool({"lpstat", "-l", "-p", queue}).output;
  const std::string label = "Alerts: ";
  const size_t at = listing.find(label);
  if (at == std::string::npos) return "";
  const size_t end = listing.find('\n', at);
  // With the label at 10 and the line's end at 29, the length is 29 - 10 - 8 = 11, just enough for
  // "media-empty".
  return listing.substr(at + label.size(),
                        end == std::string::npos ? std::string::npos : end - at - label.size());
}

bool PrintServer::WaitUntilIdle(int timeout_ms) {
  const auto start = std::chrono::steady_clock::now();
  while (true) {
    const xtest::ToolResult jobs = Tool({"lpstat", "-o"});
    // The status is needed as well, because an lpstat that fails may also print nothing on its
    // standard output.
    if (jobs.exit_status == 0 && jobs.output.empty()) return true;
    // Checked after the query, so even a limit of 0 asks once. A job held by its device stays
    // listed and can use up the whole limit.
    if (Elapsed(start, timeout_ms)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollIntervalMs));
  }
}

bool PrintServer::WaitForReason(const std::string& queue, const std::string& reason, int timeout_ms) {
  const auto start = std::chrono::steady_clock::now();
  // A substring is enough, so "media" is also found in "media-empty", and the reason may be one of
  // several on the line.
  while (Reasons(queue).find(reason) == std::string::npos) {
    if (Elapsed(start, timeout_ms)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollIntervalMs));
  }
  return true;
}

// Adds up the documents still arriving in the spool and returns the sum once it has stopped
// changing.
long long PrintServer::ReceivingBytes() {
  // A document being received is a file of the spool named with eight hexadecimal digits; the
  // finished jobs' files are c00001, d00001-001 and so on.
  const auto count = [this]() {
    long long total = 0;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty loop and a total of 0,
    // not an exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_ + "/spool", error)) {
      const std::string name = entry.path().filename().string();
      if (name.size() == 8 && name.find_first_not_of("0123456789abcdef") == std::string::npos) {
        total += static_cast<long long>(entry.file_size(error));
      }
    }
    return total;
  };
  // Starting from -1 forces at least one pause and a second count, even when the first is 0.
  long long before = -1;
  long long now = count();
  // Two equal counts 50 ms apart end the loop. After 100 tries, about five seconds of pauses, the
  // latest count is returned even if it is still changing.
  for (int tries = 0; now != before && tries < 100; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5 * kPollIntervalMs));
    before = now;
    now = count();
  }
  return now;
}

// Skips the SIGTERM and the wait that the destructor uses. The folder stays until the destructor
// runs, so output can still be read.
void PrintServer::Kill() { scheduler_.Kill(); }

}  // namespace printtest

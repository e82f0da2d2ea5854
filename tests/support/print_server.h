// A private print scheduler for a test: cupsd in a fresh folder made with mktemp, listening on a Unix
// socket only, with a backend folder of its own that holds an appending test backend, and queues
// made with lpadmin. Clients find it through CUPS_SERVER (and CUPS_SERVERROOT, so that no setting of
// this machine's own print service is read). Everything it starts ends with it; it never talks to
// or touches the system's scheduler, and it does not judge what was printed.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/background_process.h"

namespace printtest {

// How the test backend treats the jobs of a queue, as the query of its device URI. Empty: each job
// is appended to the queue's output. Otherwise nothing is printed; the backend reports
// `report` as a printer-state-reason and then either stops the queue (exit status 4) or, with
// `hold`, keeps the job running as a printer that waits to come back would.
struct DeviceBehaviour {
  std::string report;  // "media-empty-error", "media-jam-error", "offline-report", ...
  bool stop_queue = false;
  bool hold = false;
};

class PrintServer {
 public:
  // Starts the scheduler and waits until it answers; Failure() says why when it did not.
  PrintServer();
  // Stops the scheduler and waits for it, also when a test failed; the folder goes with it unless
  // the current test has failed (its path is printed then).
  ~PrintServer();
  PrintServer(const PrintServer&) = delete;
  PrintServer& operator=(const PrintServer&) = delete;

  const std::string& Failure() const { return failure_; }
  const std::string& Folder() const { return folder_; }
  // What a client of this scheduler needs in its environment: {name, value}.
  std::vector<std::pair<std::string, std::string>> ClientEnvironment() const;

  // A queue whose documents pass through unchanged as text/plain, and a raw queue.
  bool AddTextQueue(const std::string& name, const DeviceBehaviour& device = {});
  bool AddRawQueue(const std::string& name, const DeviceBehaviour& device = {});
  // Runs one of the print service's administration commands (lpadmin, cupsdisable, cupsreject,
  // lpoptions, ...) against this scheduler; false, with its complaint as a test failure, when it fails.
  bool Admin(const std::vector<std::string>& command);

  // Every byte the backend printed for the queue, jobs in the order they were printed.
  std::string Printed(const std::string& queue) const;
  // The title of every job the backend received for the queue, in order.
  std::vector<std::string> JobTitles(const std::string& queue) const;
  // The options of every job the backend received for the queue, in order, as the backend got them.
  std::vector<std::string> JobOptions(const std::string& queue) const;
  // The queue's printer-state-reasons as the scheduler reports them ("none" when there are none).
  std::string Reasons(const std::string& queue);
  // Waits until the scheduler has no job left that is not completed; false after `timeout_ms`.
  bool WaitUntilIdle(int timeout_ms);
  // Waits until the queue's reasons name `reason`; false after `timeout_ms`.
  bool WaitForReason(const std::string& queue, const std::string& reason, int timeout_ms);

  // The bytes of the documents the scheduler is receiving now (jobs not yet submitted whole), once
  // their count has stopped growing.
  long long ReceivingBytes();

  // The scheduler dies at once (SIGKILL), as in a crash; the destructor then only cleans up.
  void Kill();

 private:
  bool Start();
  bool AddQueue(const std::string& name, const DeviceBehaviour& device,
                const std::vector<std::string>& model);
  xtest::ToolResult Tool(const std::vector<std::string>& command, int timeout_ms = 10000) const;
  std::vector<std::string> ToolEnvironment() const;

  std::string failure_;
  std::string folder_;
  std::string socket_;
  xtest::BackgroundProcess scheduler_;
};

}  // namespace printtest

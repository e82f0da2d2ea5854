// For tests that run the console and keyboard inside the test process: the headless backend, the
// trace and screenshots in a scratch folder, and standard input a pipe the test writes keys into.
// It only sets the stage (environment and descriptors); it calls nothing of the program.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct HeadlessSession {
  int key_feed_fd = -1;  // write key notation here; it stays open, since its end would be Ctrl-Break
  std::string folder;
  std::string trace_path;
  std::string shots_dir;
};

// Sets PEOPLEX_VIDEO, PEOPLEX_TRACE and PEOPLEX_SCREENSHOTS and replaces standard input, once per
// process; call it before the first platform operation. The folder goes when the process exits.
const HeadlessSession& StartHeadlessSession();

void FeedKeys(std::string_view script);
std::vector<std::string> TraceLines();
size_t ScreenshotCount();

// A private X server for a test: Xvfb on a display number nobody else holds, optionally with a
// window manager, and the tools a test drives it with (xdotool, and x_client.py beside this file).
// Everything it starts ends with it; it knows nothing of the program under test.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/background_process.h"
#include "tests/support/rgb_image.h"

namespace xtest {

enum class WindowManager { None, Openbox };

struct WindowGeometry {
  int x = 0;  // of the window's inside, on the screen
  int y = 0;
  int width_px = 0;
  int height_px = 0;
};

class XServer {
 public:
  XServer(int width_px, int height_px, WindowManager window_manager = WindowManager::None);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // Empty when the server (and the window manager, if asked for) is up; otherwise why not.
  const std::string& Failure() const { return failure_; }
  // ":N"
  const std::string& DisplayName() const { return display_name_; }
  // BaseEnvironment() with DISPLAY set to this server.
  std::vector<std::string> ClientEnvironment() const;

  // xdotool with these arguments; false (and the tool's complaint as a test failure) when it fails.
  bool Xdotool(const std::vector<std::string>& arguments) const;
  // The x_client.py command's output; nothing when it failed.
  std::optional<std::string> Client(const std::vector<std::string>& arguments) const;

  // The window of process `pid` titled `title`, once it is viewable; 0 after `timeout_ms`.
  unsigned long WaitForWindow(pid_t pid, const std::string& title, int timeout_ms) const;
  std::optional<WindowGeometry> Geometry(unsigned long window) const;
  bool Fullscreen(unsigned long window) const;
  // Gives the window the keyboard focus, so that xdotool's key events reach it.
  bool Focus(unsigned long window) const;
  // A rectangle of the screen as the X server holds it.
  std::optional<RgbImage> Grab(int x, int y, int width_px, int height_px) const;
  // Sends the window manager's close request (WM_DELETE_WINDOW) to the window.
  bool RequestClose(unsigned long window) const;
  // Ends the server now, as when a desktop session ends under its clients.
  void Stop();

 private:
  bool StartServer(int width_px, int height_px);
  bool StartWindowManager();

  std::string failure_;
  std::string display_name_;
  int display_number_ = -1;
  std::string scratch_folder_;
  BackgroundProcess server_;
  BackgroundProcess window_manager_;
  WindowManager window_manager_kind_ = WindowManager::None;
};

}  // namespace xtest

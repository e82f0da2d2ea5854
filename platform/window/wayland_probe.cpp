// The compositor's globals through one registry round trip on a connection of its own.
#include "platform/window/wayland_probe.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstring>

namespace {

struct Offered {
  bool compositor = false;
  bool shm = false;
  bool shell = false;
  bool seat = false;
};

// Runs inside the roundtrip, once for each global announced; `data` is the Offered given to the
// listener, and names not listed here are ignored.
void Global(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
  Offered& offered = *static_cast<Offered*>(data);
  if (std::strcmp(interface, "wl_compositor") == 0) offered.compositor = true;
  if (std::strcmp(interface, "wl_shm") == 0) offered.shm = true;
  if (std::strcmp(interface, "xdg_wm_base") == 0) offered.shell = true;
  if (std::strcmp(interface, "wl_seat") == 0) offered.seat = true;
}

// Must exist though it does nothing: libwayland aborts when an event arrives for a null listener
// entry.
void GlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kListener = {Global, GlobalRemove};

}  // namespace

bool WaylandCompositorUsable(char* why, int why_size) {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::snprintf(why, static_cast<size_t>(why_size), "the Wayland compositor does not answer");
    return false;
  }
  Offered offered;
  wl_registry* registry = wl_display_get_registry(display);
  // Attached before the roundtrip, because libwayland drops events for an object without a
  // listener and all flags would stay false.
  wl_registry_add_listener(registry, &kListener, &offered);
  const bool answered = wl_display_roundtrip(display) >= 0;
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  // Only the first gap is named: with wl_shm and wl_seat both absent, `why` mentions wl_shm. A
  // failed roundtrip comes first because the flags may then be incomplete.
  const char* missing = !answered             ? "an answer"
                        : !offered.compositor ? "wl_compositor"
                        : !offered.shm        ? "wl_shm"
                        : !offered.shell      ? "xdg_wm_base (a desktop shell)"
                        : !offered.seat       ? "wl_seat (any input device)"
                                              : nullptr;
  if (missing == nullptr) return true;
  std::snprintf(why, static_cast<size_t>(why_size), "the Wayland compositor offers no %s", missing);
  return false;
}

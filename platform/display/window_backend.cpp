// The window module's loader side: its backend, or a stand-in that fails to open.
#include "platform/display/window_backend.h"

#include <cstdio>

#include "platform/display/window_module.h"
#include "platform/program/module_loader.h"

namespace {

char Failure[600] = "";

class NoWindow final : public DisplayBackend {
 public:
  bool Open() override { return false; }
  const char* OpenFailure() const override { return Failure; }
  void Close() override {}
  void Present(const Framebuffer&) override {}
  InputSource Source() const override { return InputSource::Keyboard; }
  InputEvent NextInput(InputWait, int) override { return {}; }
};

DisplayBackend* LoadWindowModule() {
  void* module = LoadModule(kWindowModuleFileName);
  if (module == nullptr) {
    std::snprintf(Failure, sizeof Failure, "the window module cannot be loaded: %s", ModuleLoadFailure());
    return nullptr;
  }
  const auto entry = reinterpret_cast<WindowModuleEntry>(ModuleSymbol(module, kWindowModuleEntryName));
  const WindowModule* window = entry != nullptr ? entry() : nullptr;
  // A missing entry point also ends here, because window stays null. The version is compared
  // before backend is read: a module reporting 3 against the expected 4 is refused.
  if (window == nullptr || window->version != kWindowModuleInterfaceVersion) {
    std::snprintf(Failure, sizeof Failure, "the window module %s belongs to another version of Peoplex",
                  kWindowModuleFileName);
    return nullptr;
  }
  return window->backend;
}

}  // namespace

DisplayBackend& WindowBackend() {
  // Loading runs once, on the first call; a failed load is remembered as null and not tried again.
  static DisplayBackend* const loaded = LoadWindowModule();
  static NoWindow stand_in;
  return loaded != nullptr ? *loaded : stand_in;
}

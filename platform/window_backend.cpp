/*
 * Hands out the window's display backend, loading its module on the first request and substituting
 * a backend that refuses to open when loading yields none.
 */
#include "platform/window_backend.h"

#include "platform/module_loader.h"
#include "platform/window_module.h"

namespace {

class NoWindow final : public DisplayBackend {
 public:
  bool Open() override { return false; }
  void Close() override {}
  void Present(const Framebuffer&) override {}
  InputSource Source() const override { return InputSource::Keyboard; }
  InputEvent NextInput(InputWait, int) override { return {}; }
};

DisplayBackend* LoadWindowModule() {
  void* module = LoadModule(kWindowModuleFileName);
  const auto entry = reinterpret_cast<WindowModuleEntry>(ModuleSymbol(module, kWindowModuleEntryName));
  return entry != nullptr ? entry(kWindowModuleInterfaceVersion) : nullptr;
}

}  // namespace

DisplayBackend& WindowBackend() {
  static DisplayBackend* const loaded = LoadWindowModule();
  static NoWindow stand_in;
  return loaded != nullptr ? *loaded : stand_in;
}

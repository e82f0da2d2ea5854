// The one backend slot: headless until the program sets another, before graphics start.
#include "platform/display/active_backend.h"

#include "platform/display/headless_backend.h"

namespace {

DisplayBackend* Chosen = nullptr;

}  // namespace

DisplayBackend& ActiveBackend() { return Chosen != nullptr ? *Chosen : HeadlessBackend(); }

void SetDisplayBackend(DisplayBackend& backend) { Chosen = &backend; }

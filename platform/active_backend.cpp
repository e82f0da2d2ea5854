/*
 * Keeps a pointer to the backend last set, and gives the headless one until then.
 */
#include "platform/active_backend.h"

#include "platform/headless_backend.h"

namespace {

DisplayBackend* Chosen = nullptr;

}  // namespace

DisplayBackend& ActiveBackend() { return Chosen != nullptr ? *Chosen : HeadlessBackend(); }

void SetDisplayBackend(DisplayBackend& backend) { Chosen = &backend; }

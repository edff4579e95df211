#include "fault/stop_requests.h"

#include "fault/exit_chain.h"
#include "host/signals.h"

namespace fault {

bool InstallStopHandling() noexcept {
  if (!host::InstallStopSignals()) return false;
  host::SetStopHook(ServiceStopRequest);
  return true;
}

void ServiceStopRequest() noexcept {
  // Once the chain runs, the end is already under way; a request served from
  // an exit procedure's wait must not start it again.
  if (host::InCriticalSection() || Halting() || !host::StopRequested()) return;
  Halt(kBreakExitCode);
}

}  // namespace fault

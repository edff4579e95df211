// Ending the program on SIGINT, SIGTERM or SIGHUP: through the exit chain
// with exit code 255, but never inside an archive rebuild. A rebuild runs
// inside a host critical section (host::BeginCriticalSection); a request that
// arrives inside one waits until the outermost section ends, and the program
// then ends there.
#pragma once

namespace fault {

// Installs the host's stop signal handlers and makes ServiceStopRequest the
// procedure that wait points run when they find a request. False when the
// handlers cannot be set.
bool InstallStopHandling() noexcept;

// Ends the program with exit code 255 when a stop request is pending and no
// critical section is open; returns otherwise. Long loops may call it.
void ServiceStopRequest() noexcept;

}  // namespace fault

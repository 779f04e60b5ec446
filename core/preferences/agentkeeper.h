// Agent operations that outlive their wait dialog. When the dialog gives up
// on an operation (its time-out), the binding that runs it is parked here
// instead of being destroyed, because destroying it would wait for the
// operation; a later switch first waits, bounded, for parked operations and
// frees those that ended. While anything is parked, monicore stays loaded,
// so a late operation never returns into an unloaded module.
//
//   ParkAgentOperation(std::move(agent));          // its operation still runs
//   if (!WaitForParkedAgents(kWaitTimeoutMs)) ...  // one still runs: do not start another
#pragma once
#include <windows.h>

#include <memory>

#include "core/comm/sagentlib.h"

void ParkAgentOperation(std::shared_ptr<CSAgentLibrary> agent);
// Waits up to waitMs in all for the parked operations, frees the bindings
// whose operation ended; true when none is left running.
bool WaitForParkedAgents(DWORD waitMs);

#include "core/preferences/agentkeeper.h"

#include <vector>

#include "foundation/diaglog.h"
#include "foundation/scopedwin.h"

namespace {

// Never destroyed: a parked binding must not be waited for while the
// module unloads (its worker could not end under the loader's lock).
struct CParked {
  CCriticalSection lock;
  std::vector<std::shared_ptr<CSAgentLibrary>> agents;
};
CParked& Parked() {
  static CParked* parked = new CParked();
  return *parked;
}

// Keeps this module loaded for the rest of the process.
void PinModule() {
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCWSTR>(&PinModule), &self);
}

}  // namespace

void ParkAgentOperation(std::shared_ptr<CSAgentLibrary> agent) {
  if (!agent) return;
  CTraceScope trace(L"ParkAgentOperation");
  trace.Write(L"an agent operation is still running; it finishes on its own\n");
  PinModule();
  CParked& parked = Parked();
  CLockHolder lock(parked.lock);
  parked.agents.push_back(std::move(agent));
}

bool WaitForParkedAgents(DWORD waitMs) {
  CParked& parked = Parked();
  std::vector<std::shared_ptr<CSAgentLibrary>> agents;
  {
    CLockHolder lock(parked.lock);
    agents.swap(parked.agents);
  }
  const ULONGLONG start = GetTickCount64();
  bool allEnded = true;
  std::vector<std::shared_ptr<CSAgentLibrary>> running;
  for (auto& agent : agents) {
    const ULONGLONG spent = GetTickCount64() - start;
    const DWORD left = spent >= waitMs ? 0 : static_cast<DWORD>(waitMs - spent);
    if (!agent->WaitForOperation(left)) {
      allEnded = false;
      running.push_back(std::move(agent));
    }
  }
  agents.clear();  // the ended ones go here, on the caller's thread
  if (!running.empty()) {
    CLockHolder lock(parked.lock);
    for (auto& agent : running) parked.agents.push_back(std::move(agent));
  }
  return allEnded;
}

#include "core/progress/progresskeeper.h"

#include <process.h>

#include <exception>

#include "foundation/diaglog.h"

namespace {

struct CKeeper {
  std::unique_ptr<CProgressMeter> meter;
  CScopedModule module;
};

// Waits for the worker alone: it always ends, whether its job is done, gone
// from the spooler, or a meter of the process was destroyed; a job left
// listed is no reason to wait on.
void ReleaseWhenDone(CKeeper& keeper) {
  CTraceScope trace(L"CProgressKeeper");
  keeper.meter->WaitForWorker();
  keeper.meter.reset();
  trace.Write(L"Worker ended, progress meter released\n");
}

unsigned __stdcall KeeperThread(void* param) {
  HMODULE module = nullptr;
  {
    std::unique_ptr<CKeeper> keeper(static_cast<CKeeper*>(param));
    try {
      ReleaseWhenDone(*keeper);
    } catch (const std::exception& e) {
      LogEscapedException(L"CProgressKeeper", e.what());
    } catch (...) {
      LogEscapedException(L"CProgressKeeper", nullptr);
    }
    module = keeper->module.Detach();
  }
  // The code running here may belong to the module: it is given back on the
  // way out of the thread.
  if (module != nullptr) FreeLibraryAndExitThread(module, 0);
  return 0;
}

}  // namespace

bool KeepUntilDone(std::unique_ptr<CProgressMeter> meter, CScopedModule moduleReference) {
  CTraceScope trace(L"KeepUntilDone");
  if (!meter) return false;
  auto keeper = std::make_unique<CKeeper>();
  keeper->meter = std::move(meter);
  keeper->module = std::move(moduleReference);
  CScopedThread thread(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, KeeperThread, keeper.get(), 0, nullptr)));
  if (thread) {
    keeper.release();  // the thread's now
    return true;
  }
  // Nobody would release the meter later, and waiting for the job here would
  // hold up the caller: the job is not followed.
  trace.Write(L"Error : no keeper thread (%lu); the job is not followed\n", GetLastError());
  keeper->meter->StopOwnWorker();
  return false;
}

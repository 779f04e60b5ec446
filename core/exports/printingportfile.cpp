#include "core/exports/printingportfile.h"

#include <process.h>

#include <memory>
#include <new>

#include "core/progress/progressmeter.h"
#include "foundation/diaglog.h"
#include "foundation/jobinfoblock.h"

namespace {

// How often the meter's keeper looks whether the job is still followed.
constexpr DWORD kKeeperPollMs = 500;

struct MeterKeeper {
  std::unique_ptr<CProgressMeter> meter;
  HMODULE module = nullptr;  // keeps this library loaded while the keeper runs
};

// Returns once the meter follows no job any more and its worker has ended.
void FollowToTheEnd(CProgressMeter& meter) {
  while (meter.GetJobCount() > 0) Sleep(kKeeperPollMs);
  meter.WaitForWorker();
}

// Frees the meter once its job is done, then lets go of the library.
unsigned __stdcall KeeperThread(void* param) {
  HMODULE module = nullptr;
  {
    std::unique_ptr<MeterKeeper> keeper(static_cast<MeterKeeper*>(param));
    CTraceScope trace(L"WaitForPrintingCompletion keeper");
    FollowToTheEnd(*keeper->meter);
    module = keeper->module;
    keeper.reset();
    trace.Write(L"Job done, progress meter released\n");
  }
  FreeLibraryAndExitThread(module, 0);
  return 0;
}

}  // namespace

bool IsPrintingPortFile(const void* jobInfoBlock, DWORD* jobId) {
  CTraceScope trace(L"IsPrintingPortFile");
  if (jobInfoBlock == nullptr || jobId == nullptr) return false;
  const uint8_t* bytes = static_cast<const uint8_t*>(jobInfoBlock);
  jobinfo::Block block;
  if (!jobinfo::Parse(bytes, jobinfo::ReadTotalSize(bytes), block)) {
    trace.Write(L"Error : job information block refused (size %u)\n", jobinfo::ReadTotalSize(bytes));
    return false;
  }
  if (!block.DataContains(jobinfo::kDataPrintToFile)) return false;
  int32_t value = 0;
  if (!block.EntryNumber(jobinfo::kTypeJobId, &value) || value <= 0) {
    trace.Write(L"File port block without a job ID\n");
    return false;
  }
  *jobId = static_cast<DWORD>(value);
  trace.Write(L"Job %u prints to a file port\n", static_cast<unsigned>(*jobId));
  return true;
}

bool WaitForPrintingCompletion(const wchar_t* printerName, const wchar_t* portName, DWORD jobId) {
  CTraceScope trace(L"WaitForPrintingCompletion");
  std::unique_ptr<MeterKeeper> keeper(new (std::nothrow) MeterKeeper());
  std::unique_ptr<CProgressMeter> meter(new (std::nothrow) CProgressMeter());
  if (!keeper || !meter) return false;
  if (meter->Initialize(printerName, portName) < 0) {
    trace.Write(L"Error : progress meter not initialised\n");
    return false;
  }
  meter->SetAutoClearMask(~0ull);
  if (!meter->AddPMJob(jobId, 0)) {
    trace.Write(L"Error : job %u not added\n", static_cast<unsigned>(jobId));
    return false;
  }
  // The keeper thread owns the meter from here on; it holds a reference on
  // this library so the driver may unload it meanwhile.
  if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&WaitForPrintingCompletion),
                         &keeper->module)) {
    keeper->meter = std::move(meter);
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, KeeperThread, keeper.get(), 0, nullptr));
    if (thread != nullptr) {
      keeper.release();  // the thread's now
      CloseHandle(thread);
      return true;
    }
    meter = std::move(keeper->meter);
    FreeLibrary(keeper->module);
  }
  // Without a keeper the meter follows the job here, until it is done.
  trace.Write(L"Error : no keeper thread; waiting for the job\n");
  FollowToTheEnd(*meter);
  return true;
}

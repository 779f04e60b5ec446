#include "core/exports/printingportfile.h"

#include <process.h>

#include <new>

#include "core/progress/progressmeter.h"
#include "foundation/diaglog.h"
#include "foundation/jobinfoblock.h"

namespace {

// How often the meter's keeper looks whether the job is still followed.
constexpr DWORD kKeeperPollMs = 500;

struct MeterKeeper {
  CProgressMeter* meter;
  HMODULE module;  // keeps this library loaded while the keeper runs
};

// Frees the meter once its worker follows no job any more, then lets go of
// the library.
unsigned __stdcall KeeperThread(void* param) {
  MeterKeeper* keeper = static_cast<MeterKeeper*>(param);
  {
    CTraceScope trace(L"WaitForPrintingCompletion keeper");
    while (keeper->meter->GetJobCount() > 0) Sleep(kKeeperPollMs);
    keeper->meter->WaitForWorker();
    delete keeper->meter;
    trace.Write(L"Job done, progress meter released\n");
  }
  HMODULE module = keeper->module;
  delete keeper;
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
  CProgressMeter* meter = new (std::nothrow) CProgressMeter();
  MeterKeeper* keeper = new (std::nothrow) MeterKeeper{meter, nullptr};
  if (meter == nullptr || keeper == nullptr) {
    delete meter;
    delete keeper;
    return false;
  }
  if (meter->Initialize(printerName, portName) < 0) {
    trace.Write(L"Error : progress meter not initialised\n");
    delete meter;
    delete keeper;
    return false;
  }
  meter->SetAutoClearMask(~0ull);
  if (!meter->AddPMJob(jobId, 0)) {
    trace.Write(L"Error : job %u not added\n", static_cast<unsigned>(jobId));
    delete meter;
    delete keeper;
    return false;
  }
  // The keeper thread owns the meter from here on; it holds a reference on
  // this library so the driver may unload it meanwhile.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                          reinterpret_cast<LPCWSTR>(&WaitForPrintingCompletion), &keeper->module)) {
    keeper->module = nullptr;
  }
  HANDLE thread = keeper->module != nullptr
                      ? reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, KeeperThread, keeper, 0, nullptr))
                      : nullptr;
  if (thread == nullptr) {
    // Without a keeper the meter follows the job here, until it is done.
    trace.Write(L"Error : no keeper thread; waiting for the job\n");
    if (keeper->module != nullptr) FreeLibrary(keeper->module);
    while (meter->GetJobCount() > 0) Sleep(kKeeperPollMs);
    meter->WaitForWorker();
    delete meter;
    delete keeper;
    return true;
  }
  CloseHandle(thread);
  return true;
}

/*
 * Recognises a job printed to a file port from the driver's job information block, and sets up a
 * progress meter that follows that job without reaching the printer. IsPrintingPortFile parses the
 * block, checks the print-to-file data marker and reads a positive job ID.
 * WaitForPrintingCompletion then initialises a meter, takes a reference on this library and passes
 * both to KeepUntilDone, which owns them from then on.
 */
#include "core/exports/printingportfile.h"

#include <memory>

#include "core/progress/progresskeeper.h"
#include "core/progress/progressmeter.h"
#include "foundation/diaglog.h"
#include "foundation/jobinfoblock.h"
#include "foundation/scopedwin.h"

bool IsPrintingPortFile(const void* jobInfoBlock, DWORD* jobId) {
  CTraceScope trace(L"IsPrintingPortFile");
  if (jobInfoBlock == nullptr || jobId == nullptr) return false;
  const uint8_t* bytes = static_cast<const uint8_t*>(jobInfoBlock);
  jobinfo::Block block;
  // The size Parse is bounded by is the total size the block states about itself.
  if (!jobinfo::Parse(bytes, jobinfo::ReadTotalSize(bytes), block)) {
    trace.Write(L"Error : job information block refused (size %u)\n", jobinfo::ReadTotalSize(bytes));
    return false;
  }
  if (!block.DataContains(jobinfo::kDataPrintToFile)) return false;
  int32_t value = 0;
  // A job ID of 0 or below is refused, so *jobId is written only on the true path and only with a
  // value above 0.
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
  auto meter = std::make_unique<CProgressMeter>();
  if (meter->Initialize(printerName, portName) < 0) {
    trace.Write(L"Error : progress meter not initialised\n");
    return false;
  }
  // A mask with all bits set turns every auto-clear flag on.
  meter->SetAutoClearMask(~0ull);
  // The meter's keeper holds this library until the job is done, so the
  // driver may unload it meanwhile.
  CScopedModule self;
  // Without GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT this raises the library's reference
  // count. On the early returns below, CScopedModule gives that reference back.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&WaitForPrintingCompletion),
                          self.Receive())) {
    trace.Write(L"Error : no reference on this library (%lu)\n", GetLastError());
    return false;
  }
  if (!meter->AddPMJob(jobId, 0)) {
    trace.Write(L"Error : job %u not added\n", static_cast<unsigned>(jobId));
    return false;
  }
  // Ownership of the meter and the module reference moves to the keeper. On the false paths above,
  // both are released when this function returns.
  return KeepUntilDone(std::move(meter), std::move(self));
}

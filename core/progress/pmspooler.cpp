/*
 * Implements CPMSpooler over the Windows spooler API. Each query opens the printer afresh with use
 * access through OpenForUse, asks its question, and lets the scoped handle close the printer on
 * return. OpenQueue instead returns a CWinSpoolPrinter that keeps its handle open for listing and
 * deleting jobs. ListJobs copies every text of a level-1 record into a CSpoolJob, so DeleteJob can
 * rebuild the same record for SetJobW. A file-level pointer holds the spooler that tests set for
 * meters constructed later.
 */
#include "core/progress/pmspooler.h"

#include <winspool.h>

#include "foundation/drvfiles.h"
#include "foundation/scopedwin.h"

namespace {

// Null unless a test sets it through SetDefaultSpooler.
CPMSpooler* g_defaultSpooler = nullptr;

// A null text from the spooler becomes an empty string. DeleteJob later hands it back as a pointer
// to that empty string, except the status text, whose empty value goes back as null.
std::wstring TextOf(const wchar_t* text) { return text != nullptr ? std::wstring(text) : std::wstring(); }
// The const_cast exists only to fit the non-const pointer fields of JOB_INFO_1W. The pointers stay
// valid only as long as the CSpoolJob they point into.
wchar_t* Field(const std::wstring& text) { return const_cast<wchar_t*>(text.c_str()); }

class CWinSpoolPrinter : public CSpoolPrinter {
 public:
  explicit CWinSpoolPrinter(CScopedPrinter printer) : m_printer(std::move(printer)) {}

  bool ListJobs(DWORD count, std::vector<CSpoolJob>& jobs) override {
    jobs.clear();
    DWORD needed = 0, returned = 0;
    // The first call passes no buffer. Success there means there is nothing to return. Otherwise
    // the call must fail with ERROR_INSUFFICIENT_BUFFER, and the size it asks for must be non-zero
    // and at most 1 MiB.
    if (EnumJobsW(m_printer.Get(), 0, count, 1, nullptr, 0, &needed, &returned)) return true;  // no jobs
    // A level-1 record with its texts is a few kilobytes; a few jobs' worth at most.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0 || needed > 1024 * 1024) return false;
    std::vector<BYTE> buffer(needed);
    if (!EnumJobsW(m_printer.Get(), 0, count, 1, buffer.data(), needed, &needed, &returned)) return false;
    const auto* infos = reinterpret_cast<const JOB_INFO_1W*>(buffer.data());
    // The second bound caps the loop at the requested count even if the spooler reports more
    // records.
    for (DWORD i = 0; i < returned && i < count; ++i) {
      const JOB_INFO_1W& info = infos[i];
      CSpoolJob job;
      job.jobId = info.JobId;
      job.printerName = TextOf(info.pPrinterName);
      job.machineName = TextOf(info.pMachineName);
      job.userName = TextOf(info.pUserName);
      job.document = TextOf(info.pDocument);
      job.dataType = TextOf(info.pDatatype);
      job.statusText = TextOf(info.pStatus);
      job.status = info.Status;
      job.priority = info.Priority;
      job.position = info.Position;
      job.totalPages = info.TotalPages;
      job.pagesPrinted = info.PagesPrinted;
      job.submitted = info.Submitted;
      jobs.push_back(std::move(job));
    }
    return true;
  }

  bool DeleteJob(const CSpoolJob& job, DWORD* error) override {
    JOB_INFO_1W info = {};
    info.JobId = job.jobId;
    info.pPrinterName = Field(job.printerName);
    info.pMachineName = Field(job.machineName);
    info.pUserName = Field(job.userName);
    info.pDocument = Field(job.document);
    info.pDatatype = Field(job.dataType);
    // An empty status text goes back as null rather than as an empty string.
    info.pStatus = job.statusText.empty() ? nullptr : Field(job.statusText);
    info.Status = job.status;
    info.Priority = job.priority;
    info.Position = job.position;
    info.TotalPages = job.totalPages;
    info.PagesPrinted = job.pagesPrinted;
    info.Submitted = job.submitted;
    if (SetJobW(m_printer.Get(), job.jobId, 1, reinterpret_cast<BYTE*>(&info), JOB_CONTROL_DELETE)) return true;
    if (error != nullptr) *error = GetLastError();
    return false;
  }

 private:
  CScopedPrinter m_printer;
};

// Names that are empty or that FitsFixedText refuses are rejected before OpenPrinterW is called.
// Success needs both a true return and a non-null handle.
bool OpenForUse(const std::wstring& printerName, CScopedPrinter& printer) {
  if (printerName.empty() || !FitsFixedText(printerName)) return false;
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
  return OpenPrinterW(const_cast<wchar_t*>(printerName.c_str()), printer.Receive(), &defaults) && printer;
}

}  // namespace

std::vector<DWORD> CWinPMSpooler::FindGoneJobs(const std::wstring& printerName, const std::vector<DWORD>& jobIds) {
  std::vector<DWORD> gone;
  CScopedPrinter printer;
  if (!OpenForUse(printerName, printer)) return gone;
  for (DWORD id : jobIds) {
    DWORD needed = 0;
    // The last error is cleared first, so a code left over from an earlier call is never read. A
    // job counts as gone only when the query fails and either reports no size or reports
    // ERROR_INVALID_PARAMETER. A failure that reports a size, for example
    // ERROR_INSUFFICIENT_BUFFER with needed 600, means the job still exists.
    SetLastError(ERROR_SUCCESS);
    BOOL ok = GetJobW(printer.Get(), id, 1, nullptr, 0, &needed);
    DWORD error = GetLastError();
    if (!ok && (needed == 0 || error == ERROR_INVALID_PARAMETER)) gone.push_back(id);
  }
  return gone;
}

std::wstring CWinPMSpooler::GetJobDataType(const std::wstring& printerName, DWORD jobId) {
  CScopedPrinter printer;
  if (!OpenForUse(printerName, printer)) return {};
  DWORD needed = 0;
  // The result of this size query is ignored; only the reported size is used. That size must be at
  // least the size of the structure and no more than 256 KiB.
  GetJobW(printer.Get(), jobId, 2, nullptr, 0, &needed);
  // A level-2 record with its strings is a few kilobytes; more is not one.
  if (needed < sizeof(JOB_INFO_2W) || needed > 256 * 1024) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetJobW(printer.Get(), jobId, 2, buffer.data(), needed, &needed)) return {};
  const auto* info = reinterpret_cast<const JOB_INFO_2W*>(buffer.data());
  // A record without a data type yields an empty string.
  return info->pDatatype ? std::wstring(info->pDatatype) : std::wstring();
}

bool CWinPMSpooler::IsEmfDespooling(const std::wstring& printerName) {
  // Systems older than version 6 count as despooling without asking the printer.
  if (CurrentSystemFacts().major < 6) return true;
  CScopedPrinter printer;
  if (!OpenForUse(printerName, printer)) return false;
  DWORD type = 0, value = 0, needed = 0;
  DWORD rc = GetPrinterDataW(printer.Get(), const_cast<wchar_t*>(L"EMFDespoolingSetting"), &type,
                             reinterpret_cast<BYTE*>(&value), sizeof value, &needed);
  // Only a 32-bit number is the setting; text or bytes that happen to fill
  // four bytes are not.
  return rc == ERROR_SUCCESS && type == REG_DWORD && needed == sizeof value && value != 0;
}

std::unique_ptr<CSpoolPrinter> CWinPMSpooler::OpenQueue(const std::wstring& printerName, DWORD access,
                                                          DWORD* error) {
  CScopedPrinter printer;
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, access};
  if (printerName.empty() || !FitsFixedText(printerName) ||
      !OpenPrinterW(const_cast<wchar_t*>(printerName.c_str()), printer.Receive(), &defaults) || !printer) {
    // ERROR_INVALID_PRINTER_NAME is returned for names refused before the call. Any other failure
    // returns OpenPrinterW's own error.
    if (error != nullptr) *error = printerName.empty() || !FitsFixedText(printerName) ? ERROR_INVALID_PRINTER_NAME
                                                                                    : GetLastError();
    return nullptr;
  }
  return std::make_unique<CWinSpoolPrinter>(std::move(printer));
}

namespace pmspooler_testing {
// Tests set this pointer; every CProgressMeter constructed afterwards reads it in its constructor.
void SetDefaultSpooler(CPMSpooler* spooler) { g_defaultSpooler = spooler; }
CPMSpooler* DefaultSpooler() { return g_defaultSpooler; }
}  // namespace pmspooler_testing

std::wstring CWinPMSpooler::ComputerName() {
  // On success GetComputerNameW sets size to the number of characters copied, without the
  // terminator, so the string takes exactly that length.
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &size)) return {};
  return std::wstring(name, size);
}

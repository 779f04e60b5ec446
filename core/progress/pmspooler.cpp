#include "core/progress/pmspooler.h"

#include <winspool.h>

#include "foundation/drvfiles.h"
#include "foundation/scopedwin.h"

namespace {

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
  GetJobW(printer.Get(), jobId, 2, nullptr, 0, &needed);
  // A level-2 record with its strings is a few kilobytes; more is not one.
  if (needed < sizeof(JOB_INFO_2W) || needed > 256 * 1024) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetJobW(printer.Get(), jobId, 2, buffer.data(), needed, &needed)) return {};
  const auto* info = reinterpret_cast<const JOB_INFO_2W*>(buffer.data());
  return info->pDatatype ? std::wstring(info->pDatatype) : std::wstring();
}

bool CWinPMSpooler::IsEmfDespooling(const std::wstring& printerName) {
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

std::wstring CWinPMSpooler::ComputerName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &size)) return {};
  return std::wstring(name, size);
}

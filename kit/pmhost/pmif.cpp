// The kit's progress meter interface library: the print-job host's operations
// by ordinal (core/progress/pmcontract.h), answered by the simulated host.
// Built as sxpgi.dll (the library the sample driver names) and as
// veipgi10.dll (the default library); the log names the file that answered.
#include <windows.h>

#include "core/progress/pmcontract.h"
#include "pmhost.h"

namespace {

pmhost::CPMHost& Host() {
  static pmhost::CPMHost host(PMIF_FILE_NAME);
  return host;
}

ULONG Token(HANDLE handle) { return static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(handle)); }

}  // namespace

extern "C" {

HANDLE WINAPI VEMA_Open(const wchar_t* printerName, const wchar_t* portName, DWORD level,
                                              DWORD* jobId) {
  return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(
      Host().Open(printerName ? printerName : L"", portName ? portName : L"", level, jobId)));
}

void WINAPI VEMA_Close(HANDLE handle) { Host().Close(Token(handle)); }

BOOL WINAPI VEMA_Test(HANDLE handle) { return Host().Test(Token(handle)); }

DWORD WINAPI VEMA_GetCurrentJob(HANDLE handle) { return Host().GetCurrentJob(Token(handle)); }

BOOL WINAPI VEMA_TestJob(HANDLE handle, DWORD job) { return Host().TestJob(Token(handle), job); }

BOOL WINAPI VEMA_SetJobInfo(HANDLE handle, DWORD job, DWORD infoId, const void* value) {
  return Host().SetJobInfo(Token(handle), job, infoId, value);
}

BOOL WINAPI VEMA_GetJobInfo(HANDLE handle, DWORD job, DWORD infoId, void* buffer, DWORD size,
                                                  DWORD* sizeOut) {
  pmhost::ReadResult r = Host().GetJobInfo(Token(handle), job, infoId, buffer, size);
  if (sizeOut) *sizeOut = r.reported;
  return r.ok;
}

void WINAPI VEMA_StartProgress(HANDLE handle, DWORD job) {
  Host().StartProgress(Token(handle), job);
}

void WINAPI VEMA_EndProgress(HANDLE handle, DWORD job) { Host().EndProgress(Token(handle), job); }

}  // extern "C"

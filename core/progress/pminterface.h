// One loaded progress meter interface (VEMA_Load .. VEMA_Free): the print-job
// host's operations, reached either through the interface library on this
// machine or over RPC to a print server. Every operation answers failure
// (null handle, 0, FALSE) when the host is gone; none throws.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "core/progress/pmcontract.h"

class CPMSpooler;

class CProgressIF {
 public:
  virtual ~CProgressIF() = default;  // VEMA_Free

  virtual HANDLE VEMA_Open(const std::wstring& printerName, const std::wstring& portName, DWORD level,
                           DWORD* jobId) = 0;
  virtual void VEMA_Close(HANDLE handle) = 0;
  virtual BOOL VEMA_Test(HANDLE handle) = 0;
  virtual DWORD VEMA_GetCurrentJob(HANDLE handle) = 0;
  virtual BOOL VEMA_TestJob(HANDLE handle, DWORD job) = 0;
  // value points to the info's value (4 bytes for every settable info).
  virtual BOOL VEMA_SetJobInfo(HANDLE handle, DWORD job, DWORD infoId, const void* value) = 0;
  virtual BOOL VEMA_GetJobInfo(HANDLE handle, DWORD job, DWORD infoId, void* buffer, DWORD size,
                               DWORD* sizeOut) = 0;
  virtual void VEMA_StartProgress(HANDLE handle, DWORD job) = 0;
  virtual void VEMA_EndProgress(HANDLE handle, DWORD job) = 0;

  // Printer name to pass to VEMA_Open: over RPC without the server part.
  virtual std::wstring OpenName(const std::wstring& printerName) const { return printerName; }
  // "library" or "rpc", for the trace log and the tests.
  virtual const wchar_t* Transport() const = 0;
  // The host is lost for good (a call over RPC failed, and the server's
  // context for us went with it): every operation fails from now on. A host
  // that starts again is reached only by loading the interface afresh.
  virtual bool IsBroken() const { return false; }
};

struct CPMLoadRequest {
  std::wstring interfaceName;  // library file name, e.g. "veipgi10.dll"
  std::wstring printerName;
  DWORD startJobId = 0;
  std::wstring serviceName;    // RPC endpoint name from the driver; may be empty
};

// VEMA_Load: RPC to the print server when the printer is a connection whose
// start job is rendered as EMF on the server, else the interface library from
// the host program's directory. Null on failure.
std::unique_ptr<CProgressIF> VEMA_Load(const CPMLoadRequest& request, CPMSpooler& spooler);

// The two transports, for VEMA_Load and the tests.
std::unique_ptr<CProgressIF> LoadProgressLibrary(const std::wstring& interfaceName);
std::unique_ptr<CProgressIF> ConnectProgressRpc(const std::wstring& printerName, const std::wstring& interfaceName,
                                                const std::wstring& serviceName, const std::wstring& computerName);

// A counted handle on the process-wide library binding. Creating one binds
// the library when needed; the last one to go unloads it (unless monitoring
// holds it). Every call into the library goes through the exception guard:
// a structured exception inside it is logged and answers -99.
//
//   CQvApi api;
//   if (api.IsEnabled()) {
//     int size = 0;
//     if (api.QvGetStatus(handle, nullptr, &size) == qvapi::kNeedBuffer) ...
//   }
#pragma once
#include <windows.h>

#include <string>

#include "core/comm/qvapibase.h"

class CQvApi {
 public:
  CQvApi();
  virtual ~CQvApi();
  CQvApi(const CQvApi&) = delete;
  CQvApi& operator=(const CQvApi&) = delete;

  // The library is loaded, bound and initialised.
  bool IsEnabled() const { return m_pQvApiBase != nullptr && m_pQvApiBase->IsEnabled(); }
  CQvApiBase* GetBase() const { return m_pQvApiBase; }

  // -15 when the entry point is not bound; otherwise the library's result.
  int QvCloseChannel(int handle);
  // Through the entry point the binding holds; -15 without a binding. A
  // call without a buffer is logged as "(1st)", with one as "(2nd)".
  int QvGetStatus(int handle, BYTE* buffer, int* size);
  int QvSend(int handle, const BYTE* data, int length);
  int QvReceive(int handle, BYTE* buffer, int* size, int timeoutMs);
  int QvReceiveCancel(int handle);

  // Device ID of the printer (name kind 1) or port (0) from the binding's
  // cache; kept in this handle's own copy. Empty when the name is null or
  // the query fails.
  const std::wstring& QvGetDeviceID(int nameKind, const wchar_t* name);
  const std::wstring& GetDeviceID() const { return m_szDeviceID; }

 protected:
  CQvApiBase* m_pQvApiBase = nullptr;
  std::wstring m_szDeviceID;
  // Copies of the entry points taken when the handle was made (all but
  // QvGetAvailableChannel, which only the binding calls, under its lock).
  PFN_QvInitialize m_pfnQvInitialize = nullptr;
  PFN_QvRelease m_pfnQvRelease = nullptr;
  PFN_QvGetDeviceID m_pfnQvGetDeviceID = nullptr;
  PFN_QvOpenChannel m_pfnQvOpenChannel = nullptr;
  PFN_QvCloseChannel m_pfnQvCloseChannel = nullptr;
  PFN_QvSetOption m_pfnQvSetOption = nullptr;
  PFN_QvGetOption m_pfnQvGetOption = nullptr;
  PFN_QvReceiveCancel m_pfnQvReceiveCancel = nullptr;
  PFN_QvGetStatus m_pfnQvGetStatus = nullptr;
  PFN_QvReceive m_pfnQvReceive = nullptr;
  PFN_QvSend m_pfnQvSend = nullptr;
};

/*
 * Each CQvApi counts as one user of the shared CQvApiBase: the constructor registers it and binds
 * the library if needed, and the destructor deregisters it and lets the binding unload once no
 * user remains. Calls go through entry points copied at construction, except QvGetStatus and
 * QvGetDeviceID, which go through the binding itself.
 */
#include "core/comm/qvapi.h"

#include "core/comm/qvguard.h"
#include "foundation/diaglog.h"

CQvApi::CQvApi() {
  CTraceScope trace(L"CQvApi::CQvApi");
  m_pQvApiBase = CQvApiBase::Instance();
  CQvApiBase& base = *m_pQvApiBase;
  // The user is counted under the lifetime lock before initialising, so a concurrent destructor
  // cannot unload the library between the check and the copies below.
  AcquireSRWLockExclusive(&base.m_lifeLock);
  base.AddUserLocked();
  if (!base.IsEnabled()) base.InitializeLocked();
  m_pfnQvInitialize = base.m_pfnQvInitialize;
  m_pfnQvRelease = base.m_pfnQvRelease;
  m_pfnQvGetDeviceID = base.m_pfnQvGetDeviceID;
  m_pfnQvOpenChannel = base.m_pfnQvOpenChannel;
  m_pfnQvCloseChannel = base.m_pfnQvCloseChannel;
  m_pfnQvSetOption = base.m_pfnQvSetOption;
  m_pfnQvGetOption = base.m_pfnQvGetOption;
  m_pfnQvReceiveCancel = base.m_pfnQvReceiveCancel;
  m_pfnQvGetStatus = base.m_pfnQvGetStatus;
  m_pfnQvReceive = base.m_pfnQvReceive;
  m_pfnQvSend = base.m_pfnQvSend;
  bool all = m_pfnQvInitialize && m_pfnQvRelease && m_pfnQvGetDeviceID && m_pfnQvOpenChannel &&
             m_pfnQvCloseChannel && m_pfnQvSetOption && m_pfnQvGetOption && m_pfnQvReceiveCancel &&
             m_pfnQvGetStatus && m_pfnQvReceive && m_pfnQvSend;
  // A binding missing any entry point is marked disabled for every handle, though this handle
  // still counts as a user.
  if (!all) base.m_bEnabled = 0;
  trace.Write(L"Users : %u, enabled : %d\n", base.GetUserCount(), base.m_bEnabled.load());
  ReleaseSRWLockExclusive(&base.m_lifeLock);
}

CQvApi::~CQvApi() {
  CTraceScope trace(L"CQvApi::~CQvApi");
  if (m_pQvApiBase == nullptr) return;
  CQvApiBase& base = *m_pQvApiBase;
  AcquireSRWLockExclusive(&base.m_lifeLock);
  base.RemoveUserLocked();
  // DestroyLocked returns at once while other users remain, so only the last handle unloads.
  base.DestroyLocked();
  ReleaseSRWLockExclusive(&base.m_lifeLock);
}

int CQvApi::QvCloseChannel(int handle) {
  CTraceScope trace(L"CQvApi::QvCloseChannel");
  if (m_pfnQvCloseChannel == nullptr) return kQvNotBound;
  // The copied pointer stays callable for this handle's life because its own user count keeps
  // DestroyLocked from unloading.
  return QvGuardedCall(trace, L"QvCloseChannel", [&] { return m_pfnQvCloseChannel(handle); });
}

int CQvApi::QvGetStatus(int handle, BYTE* buffer, int* size) {
  CTraceScope trace(L"CQvApi::QvGetStatus");
  if (m_pQvApiBase == nullptr) {
    trace.Write(L"Error : not bound\n");
    return kQvNotBound;
  }
  return m_pQvApiBase->CallQvGetStatus(handle, buffer, size);
}

int CQvApi::QvSend(int handle, const BYTE* data, int length) {
  CTraceScope trace(L"CQvApi::QvSend");
  if (m_pfnQvSend == nullptr) return kQvNotBound;
  return QvGuardedCall(trace, L"QvSend", [&] { return m_pfnQvSend(handle, data, length); });
}

int CQvApi::QvReceive(int handle, BYTE* buffer, int* size, int timeoutMs) {
  CTraceScope trace(L"CQvApi::QvReceive");
  if (m_pfnQvReceive == nullptr) return kQvNotBound;
  return QvGuardedCall(trace, buffer == nullptr ? L"QvReceive(1st)" : L"QvReceive(2nd)",
                       [&] { return m_pfnQvReceive(handle, buffer, size, timeoutMs); });
}

int CQvApi::QvReceiveCancel(int handle) {
  CTraceScope trace(L"CQvApi::QvReceiveCancel");
  if (m_pfnQvReceiveCancel == nullptr) return kQvNotBound;
  return QvGuardedCall(trace, L"QvReceiveCancel", [&] { return m_pfnQvReceiveCancel(handle); });
}

const std::wstring& CQvApi::QvGetDeviceID(int nameKind, const wchar_t* name) {
  CTraceScope trace(L"CQvApi::QvGetDeviceID");
  if (name == nullptr || m_pQvApiBase == nullptr)
    m_szDeviceID.clear();
  else
    m_szDeviceID = m_pQvApiBase->QvGetDeviceID(nameKind, name);
  // A reference to this handle's member: the next call or the handle's destruction changes it.
  return m_szDeviceID;
}

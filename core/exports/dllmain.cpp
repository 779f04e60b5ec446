// Entry point of monicore.dll. Runs under the loader lock, so it only records
// the module and, when the module is unloaded while its process goes on,
// gives back what the printer information record owns. No trace, no
// registry, no waits here.
#include <windows.h>

#include "core/exports/monitorbuffer.h"
#include "foundation/baseinfo.h"

BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD reason, LPVOID reserved) {
  switch (reason) {
    case DLL_PROCESS_ATTACH: {
      CBaseInfo& info = BaseInfo();
      info.m_hModuleInstance = hInstance;
      info.m_hResourceInstance = hInstance;  // until an export loads the driver's resource library
      // GetVersion (kernel32) is safe under the loader lock; bit 31 is set on
      // the Windows 95 family only.
      ModelSettings().m_bIsNT = (GetVersion() & 0x80000000u) == 0 ? 1 : 0;
      break;
    }
    case DLL_PROCESS_DETACH:
      // At process exit (reserved not null) the system reclaims everything,
      // and other modules may already be gone: leave them alone.
      if (reserved == nullptr) {
        BaseInfo().ReleaseOwnedHandles();
        // A driver that unloads without PrMonitoringEnd: the record goes;
        // its channel went with the library.
        delete BaseInfo().m_pMonitorBuffer;
        BaseInfo().m_pMonitorBuffer = nullptr;
      }
      break;
    default:
      break;
  }
  return TRUE;
}

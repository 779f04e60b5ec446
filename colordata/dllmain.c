// Entry point of the resource-only colour data library. The library carries
// tables only, so nothing needs setting up or tearing down: every reason
// succeeds, and thread notifications are switched off because no code here
// would ever use them.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}

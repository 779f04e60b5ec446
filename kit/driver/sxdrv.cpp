// Main driver file of the Sample Inkjet Driver. The spooler needs a real
// module to register a driver; rendering is not part of the sample, so the
// module only loads.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}

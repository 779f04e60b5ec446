// traylet: the tray agent of one printer.
#include <windows.h>

#include "foundation/simplelog.h"
#include "tray/trayapp.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // Libraries are never looked for in the current folder.
  SetDllDirectoryW(L"");
  SimpleLogInit();
  SimpleLogWrite(L"***** LOG START ******");
  int code = 0;
  {
    CTrayIconApp app;
    if (app.InitInstance(GetCommandLineW(), instance)) code = app.Run();
    app.ExitInstance();
  }
  SimpleLogWrite(L"***** LOG END ******");
  return code;
}

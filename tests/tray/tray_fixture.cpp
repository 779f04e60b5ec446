#include "tests/tray/tray_fixture.h"

#include <winspool.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "core/trayreg/trayreg.h"
#include "foundation/cmdfile.h"
#include "foundation/cmdline.h"
#include "foundation/monitorkey.h"
#include "foundation/runentry.h"
#include "foundation/settings.h"
#include "tests/support/test_paths.h"
#include "tests/support/vprinter_fixture.h"

namespace traytest {

namespace {

std::string Narrow(const std::wstring& text) { return stmtest::ToAnsi(text); }

std::string Stem(const std::string& driver) {
  std::string stem = "trt_";
  for (char c : driver) stem += isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return stem;
}

std::string InstallLines(const std::string& name, const DriverSetup& setup) {
  const std::string bin = Narrow(stmtest::ProgramFolder());
  const std::string agent = Narrow(setup.agentProgram.empty() ? BuildFile(L"traylet.exe") : setup.agentProgram);
  std::string lines =
      "REGPATH=MENU,HKEY_LOCAL_MACHINE\\Software\\VELMO\\Tesk\\Driver\\" + name + "\\Menu\r\n"
      "REGENTER=DRV,InstallPath,DRIVERDIR\r\n"
      "REGENTER=DRV,ModelID,\"" + std::string(kModel) + "\"\r\n"
      "REGENTER=DRV,MapFileName,\"TrayTestMap_" + std::to_string(GetCurrentProcessId()) + "\"\r\n"
      "REGENTER=DRV,V_SICN,\"" + agent + "\"\r\n"
      "REGENTER=DRV,V_SRUN," + (setup.frontEnd.empty() ? "\"" + bin + "statrun.exe\"" : setup.frontEnd) + "\r\n"
      "REGENTER=DRV,DepExe,\"" + bin + "sxinkord.exe\"\r\n"
      "REGENTER=DRV,DriverUpdateName,\"" + bin + "sxupdate.exe\"\r\n"
      "REGENTER=DRV,SMRT_PURVEX,\"" + bin + "sxshoprec.dll\"\r\n";
  lines += setup.noModelFile ? "REGENTER=DRV,Profile,DRIVERDIR + \"\\" + Stem(name) + "_none.ini\"\r\n"
                             : "REGENTER=DRV,Profile,DRIVERDIR + \"\\" + Stem(name) + "_models.ini\"\r\n";
  if (setup.sampleMenu) {
    lines += "REGENTER=MENU,\"920\",\"" + bin + "sxuty.dll /U1\"\r\n"
             "REGENTER=MENU,\"921\",\"" + bin + "sxuty.dll /U2\"\r\n"
             "REGENTER=MENU,\"922\",\"" + bin + "sxuty.dll /U3\"\r\n"
             "REGENTER=MENU,\"923\",\"" + bin + "sxinkord.exe /MENU\"\r\n"
             "REGENTER=MENU,\"924\",\"%s\\sxupdate.exe /CHECK\"\r\n"
             "REGENTER=MENU,Separators,\"4\"\r\n";
  }
  return lines + setup.installLines;
}

std::string ModelFile(const DriverSetup& setup) {
  std::string model = "[Language]\r\nENU=09,01\r\n[ENU]\r\nResDll=" + setup.resDll + "\r\n[" + std::string(kModel) +
                      "]\r\nPrnDll=monicore.dll\r\nResDll=" + setup.resDll +
                      "\r\nBmpDll=sxbmp.dll\r\nUTILITY=sxuty\r\nSoundNotifyEnable=1\r\nITEMNUM=0\r\n" + setup.modelLines;
  if (setup.modelLines.find("TrayIconEnable") == std::string::npos) model += "\r\nTrayIconEnable=1\r\n";
  return model;
}

struct FindWindowOf {
  DWORD pid;
  const wchar_t* className;
  HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
  auto* find = reinterpret_cast<FindWindowOf*>(param);
  DWORD pid = 0;
  wchar_t name[64] = {};
  GetWindowThreadProcessId(window, &pid);
  if (pid == find->pid && GetClassNameW(window, name, 64) && wcscmp(name, find->className) == 0) {
    find->found = window;
    return FALSE;
  }
  return TRUE;
}

// The icon drawn 16 x 16 on a background colour.
stmtest::gui::CCapture RenderIcon(HICON icon, COLORREF background) {
  stmtest::gui::CCapture image(16, 16);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 16;
  info.bmiHeader.biHeight = -16;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  HBRUSH brush = CreateSolidBrush(background);
  RECT all = {0, 0, 16, 16};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  DrawIconEx(dc, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL);
  GdiFlush();
  const uint32_t* pixels = static_cast<const uint32_t*>(bits);
  for (int i = 0; i < 256; ++i) image.Bits()[i] = pixels[i] & 0xFFFFFF;
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return image;
}

// All but a few pixels alike (edges may blend a little differently).
bool SameImage(const stmtest::gui::CCapture& a, const stmtest::gui::CCapture& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  int different = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (!stmtest::gui::Near(a.At(x, y), b.At(x, y), 24) && ++different > 8) return false;
  return true;
}

stmtest::gui::CCapture Taskbar() {
  HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr);
  return taskbar != nullptr ? stmtest::gui::CaptureWindow(taskbar) : stmtest::gui::CCapture();
}

// Places at the taskbar's right end (notification area, on the taskbar's
// face colour) that show the icon; stops at limit.
int CountIn(const stmtest::gui::CCapture& bar, HICON icon, int limit) {
  if (bar.Width() < 32 || bar.Height() < 16) return 0;
  const stmtest::gui::CCapture drawn = RenderIcon(icon, bar.At(bar.Width() - 1, 0));
  int found = 0;
  for (int x = bar.Width() - 16; x >= std::max(0, bar.Width() - 200) && found < limit; --x) {
    for (int y = 0; y + 16 <= bar.Height(); ++y) {
      if (!SameImage(bar.Crop(x, y, 16, 16), drawn)) continue;
      ++found;
      x -= 15;
      break;
    }
  }
  return found;
}

}  // namespace

std::wstring BuildFile(const wchar_t* name) { return stmtest::ProgramFolder() + name; }

CTrayDriver::CTrayDriver(const std::string& name, const DriverSetup& setup) {
  m_driver = std::make_unique<stmtest::ScopedTestDriver>(
      name, InstallLines(name, setup), L"LPT1:", "VEAUDF0164=drvaux.dll\r\n",
      std::vector<std::pair<std::string, std::string>>{{Stem(name) + "_models.ini", ModelFile(setup)}});
}

CTrayDriver::~CTrayDriver() {
  DelOldIconRegFile(HKEY_CURRENT_USER, kRunKeyPath, Printer());
  DeleteTrayRunValue(Printer());
  for (std::wstring key = MonitoringKey(); !key.empty(); key = MonitoringKey())
    if (RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str()) != ERROR_SUCCESS) break;
}

std::wstring CTrayDriver::MonitoringKey() const {
  wchar_t path[260] = {};
  return GetTargetPrnKey(Printer().c_str(), false, path, 260) == kTargetFound ? path : L"";
}

DWORD CTrayDriver::KeyValue(const wchar_t* name) const {
  CRegistryKey key;
  const std::wstring path = MonitoringKey();
  return !path.empty() && key.Open(HKEY_CURRENT_USER, path.c_str()) ? key.ReadDword(name, 0xDEADBEEF) : 0xDEADBEEF;
}

void CTrayDriver::SetKeyValue(const wchar_t* name, DWORD value) const {
  wchar_t path[260] = {};
  bool created = false;
  const CPrinterIdentity who{Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str(), nullptr};
  GetPrinterMonitorKey(who, path, 260, &created);
  CRegistryKey key;
  if (key.Open(HKEY_CURRENT_USER, path, kRegFullAccess)) key.WriteDword(name, value);
}

std::wstring CTrayDriver::RunValue() const { return ReadRunValue(HKEY_CURRENT_USER, kRunKeyPath, Printer()); }

std::wstring CTrayDriver::Register() const {
  RegStartupEntry(1, Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str());
  return RunValue();
}

std::wstring CTrayDriver::CommandFile(bool remove) const {
  CCmdLineInfo info;
  info.m_fRemove = remove ? 1 : 0;
  if (!info.WriteCmdFile(Printer().c_str(), Port().c_str(), Model().c_str())) return std::wstring();
  return CmdJoinPath(info.m_szTempDir, info.m_szOutFile);
}

void CTrayDriver::SetStmSetting(DWORD value) const {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW access = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<wchar_t*>(Printer().c_str()), &printer, &access)) return;
  SetPrinterDataW(printer, const_cast<wchar_t*>(L"STMSetting"), REG_DWORD, reinterpret_cast<BYTE*>(&value),
                  sizeof value);
  ClosePrinter(printer);
}

CScopedMachineKey::CScopedMachineKey(const std::wstring& path) : m_path(path) {
  CRegistryKey key;
  key.Create(HKEY_LOCAL_MACHINE, path.c_str());
}

CScopedMachineKey::~CScopedMachineKey() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, m_path.c_str()); }

bool StartAgent(stmtest::CTrayAgentProcess& agent, const std::wstring& commandFile, bool suspended) {
  return agent.Start(L"/FU \"" + commandFile + L"\"", stmtest::gui::TestDesktopName(), suspended);
}

HICON LoadTrayIcon(const wchar_t* library, int index) {
  HMODULE module = LoadLibraryExW(BuildFile(library).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return nullptr;
  HICON icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(700 + index), IMAGE_ICON, 16, 16, 0));
  FreeLibrary(module);
  return icon;
}

int ShownTrayIcon(const std::vector<HICON>& icons, stmtest::gui::CCapture* shot) {
  const stmtest::gui::CCapture bar = Taskbar();
  if (shot != nullptr) *shot = bar;
  for (size_t i = 0; i < icons.size(); ++i) {
    if (CountIn(bar, icons[i], 1) > 0) return static_cast<int>(i);
  }
  return -1;
}

int CountShownTrayIcons(HICON icon) { return CountIn(Taskbar(), icon, 100); }

HWND WaitReady(const stmtest::CTrayAgentProcess& agent) {
  std::vector<HICON> icons;
  for (int i = 0; i < 3; ++i) icons.push_back(LoadTrayIcon(L"sxbmp.dll", i));
  HWND window = nullptr;
  const bool ready = stmtest::WaitUntil([&] {
    window = stmtest::TrayAgentWindowOf(agent.Pid());
    return window != nullptr && ShownTrayIcon(icons) >= 0;
  });
  for (HICON icon : icons) DestroyIcon(icon);
  return ready ? window : nullptr;
}

HWND WindowOfProcess(DWORD pid, const wchar_t* className) {
  FindWindowOf find = {pid, className, nullptr};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&find));
  return find.found;
}

}  // namespace traytest

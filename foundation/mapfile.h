// The shared map file: one status window, one preferences dialog and one tray
// agent per printer, whichever process opened them. A named section backed by
// the paging file lists printers (by printer name, or by port name for
// printers known only by their port) and, per printer, the window of each
// kind. A window that finds a live window of its kind hands over to it;
// otherwise it registers and releases its slot when it closes.
//
//   HANDLE map = nullptr; HWND other = nullptr;
//   switch (MultiExecuteCheck(printer, port, kMapStatusWindow, hWnd, &other, &map)) {
//     case 0: /* registered (or no guard when map is null); keep map open */ break;
//     case 1: /* other is the open window; hand over to it */ break;
//     case 2: /* failure; map is closed */ break;
//   }
//   ...
//   ReleaseMapPrinter(map, printer, port, kMapStatusWindow); CloseHandle(map);
//
// Record layout (1066 bytes at 1066 x index, 500 records): name UTF-16 at 0
// (1040 bytes, zero-terminated, first character 0 = free, 0x00FF = end of the
// table); window of kinds 1 and 2 at 1042, of kind 0 at 1050, of kind 3 at
// 1058. Windows are stored as 8 bytes, sign-extended, so 32-bit and 64-bit
// processes read each other's entries (window handles are 32-bit values).
//
// Registration is serialised by a named mutex, the map name followed by
// "_Lock", held around the creation of the section and the whole search and
// registration step, so two windows starting at once cannot both register.
// A holder that does not let go within a few seconds is not waited for: the
// step then runs unguarded, as it would without the lock.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "scopedwin.h"

inline constexpr wchar_t kDefaultMapFileName[] = L"StmV5MapFile_InkBS";
inline constexpr wchar_t kMapLockSuffix[] = L"_Lock";

inline constexpr DWORD kMapRecordSize = 1066;
inline constexpr DWORD kMapRecordCount = 500;
inline constexpr DWORD kMapFileSize = kMapRecordSize * kMapRecordCount;  // 533000
inline constexpr DWORD kMapNameBytes = 1040;
inline constexpr size_t kMapNameChars = kMapNameBytes / sizeof(wchar_t);  // 520 with the terminator
inline constexpr DWORD kMapSlotStatus = 1042;   // kinds 1 and 2
inline constexpr DWORD kMapSlotPrefs = 1050;    // kind 0
inline constexpr DWORD kMapSlotTray = 1058;     // kind 3
inline constexpr wchar_t kMapEndMarker = 0x00FF;

enum MapWindowKind {
  kMapPreferences = 0,
  kMapStatusWindow = 1,
  kMapStatusWindow2 = 2,  // shares the slot of kind 1
  kMapTrayAgent = 3,
};

// Name of the map file for a printer: its driver's setting MapFileName, else
// kDefaultMapFileName (also for an empty printer name, i.e. port-only printers).
std::wstring GetMapFileName(const wchar_t* printerName);

// 0 registered, 1 a live window of that kind exists (returned in *otherWindow),
// 2 failure. The printer is the printer name, or the port name when that is
// empty. *mapHandle is the open section whenever it could be opened and stays
// open while the window lives; it is null after result 2 and when the section
// cannot be created (then result 0: no guard). Without mapHandle: 2.
int MultiExecuteCheck(const wchar_t* printerName, const wchar_t* portName, int kind, HWND ownWindow,
                      HWND* otherWindow, HANDLE* mapHandle);

// The search and registration step on an open section, under the lock of the
// printer's map name. A kind outside 0..3 gives 1 with no window; an empty
// name or a name of 520 characters or more, or a view that cannot be made,
// gives 2 and closes *mapHandle. When all 500 records are in use, a new
// printer gets 0 without being registered.
int CheckMapPrinter(HANDLE* mapHandle, const wchar_t* printer, int kind, HWND ownWindow, HWND* otherWindow);

// Clears the kind's slot of the printer (port name when the printer name is
// empty); the record is freed when the other two slots are empty as well.
// Names not in the table are ignored. Does not close mapHandle.
void ReleaseMapPrinter(HANDLE mapHandle, const wchar_t* printerName, const wchar_t* portName, int kind);

// Stores the tray agent's window in the kind-3 slot of the printer's record in
// the existing section. 0 stored; -1 no map name, no such section or no view;
// -2 the end of the table came first; 1 none of the 500 records holds it.
int SethWindow(const wchar_t* printerName, const wchar_t* portName, HWND window);

// The same operations on a map file named by the caller (the forms above get
// the name with GetMapFileName). An empty name gives 2 (SethWindow: -1).
namespace mapfile {
int MultiExecuteCheck(const std::wstring& mapName, const wchar_t* printerName, const wchar_t* portName, int kind,
                      HWND ownWindow, HWND* otherWindow, HANDLE* mapHandle);
int CheckMapPrinter(const std::wstring& mapName, HANDLE* mapHandle, const wchar_t* printer, int kind,
                    HWND ownWindow, HWND* otherWindow);
void ReleaseMapPrinter(const std::wstring& mapName, HANDLE mapHandle, const wchar_t* printerName,
                       const wchar_t* portName, int kind);
int SethWindow(const std::wstring& mapName, const wchar_t* printerName, const wchar_t* portName, HWND window);

// The stored form of a window and back.
inline int64_t StoredWindow(HWND window) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(window)); }
inline HWND WindowFromStored(int64_t value) {
  return reinterpret_cast<HWND>(static_cast<intptr_t>(value));
}
}  // namespace mapfile

// Holds the registration lock of one map name for its lifetime.
class CMapTableLock {
 public:
  explicit CMapTableLock(const std::wstring& mapName);
  ~CMapTableLock();
  CMapTableLock(const CMapTableLock&) = delete;
  CMapTableLock& operator=(const CMapTableLock&) = delete;

  bool Held() const { return m_held; }

  static constexpr DWORD kWaitMs = 5000;

 private:
  CScopedHandle m_mutex;
  bool m_held = false;
};

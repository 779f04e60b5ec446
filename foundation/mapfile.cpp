#include "mapfile.h"

#include <cstring>

#include "datreader.h"
#include "diaglog.h"
#include "drvfiles.h"
#include "scopedwin.h"

namespace {

const wchar_t* OrEmpty(const wchar_t* text) { return text != nullptr ? text : L""; }

// The printer name, or the port name for a printer known only by its port.
const wchar_t* PrinterKey(const wchar_t* printerName, const wchar_t* portName) {
  return OrEmpty(printerName)[0] != L'\0' ? printerName : OrEmpty(portName);
}

// Offset of the kind's slot in a record; 0 for a kind that has none.
DWORD SlotOffset(int kind) {
  switch (kind) {
    case kMapPreferences: return kMapSlotPrefs;
    case kMapStatusWindow:
    case kMapStatusWindow2: return kMapSlotStatus;
    case kMapTrayAgent: return kMapSlotTray;
    default: return 0;
  }
}

// A view of the whole table. Records start at even offsets, so names are read
// as UTF-16 in place; the 8-byte slots are not aligned and go through memcpy.
class CMapTable {
 public:
  explicit CMapTable(HANDLE section)
      : m_view(section != nullptr ? MapViewOfFile(section, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, kMapFileSize)
                                  : nullptr) {}
  bool IsValid() const { return m_view.IsValid(); }

  wchar_t* Name(DWORD index) const { return reinterpret_cast<wchar_t*>(Record(index)); }
  wchar_t FirstChar(DWORD index) const { return Name(index)[0]; }
  bool IsEnd(DWORD index) const { return FirstChar(index) == kMapEndMarker; }
  bool IsFree(DWORD index) const { return FirstChar(index) == L'\0'; }

  // Case-blind comparison with the stored name, which is read no further than
  // its 520 characters even when another writer left it unterminated.
  bool NameEquals(DWORD index, const wchar_t* name) const {
    const wchar_t* stored = Name(index);
    size_t length = 0;
    while (length < kMapNameChars && stored[length] != L'\0') ++length;
    return CompareStringOrdinal(stored, static_cast<int>(length), name, -1, TRUE) == CSTR_EQUAL;
  }

  int64_t Slot(DWORD index, DWORD offset) const {
    int64_t value = 0;
    std::memcpy(&value, Record(index) + offset, sizeof value);
    return value;
  }
  void SetSlot(DWORD index, DWORD offset, int64_t value) {
    std::memcpy(Record(index) + offset, &value, sizeof value);
  }

  // Writes a new record: the name zero-filled to its field, every slot clear.
  void Fill(DWORD index, const wchar_t* name, size_t length) {
    BYTE* record = Record(index);
    std::memset(record, 0, kMapRecordSize);
    std::memcpy(record, name, length * sizeof(wchar_t));
  }
  void MarkEnd(DWORD index) { Name(index)[0] = kMapEndMarker; }
  void MarkFree(DWORD index) { Name(index)[0] = L'\0'; }

 private:
  BYTE* Record(DWORD index) const { return static_cast<BYTE*>(m_view.Get()) + index * kMapRecordSize; }

  CScopedView m_view;
};

bool IsLiveWindow(int64_t stored) {
  return stored != 0 && IsWindow(mapfile::WindowFromStored(stored)) != FALSE;
}

void CloseMap(HANDLE* mapHandle) {
  if (*mapHandle != nullptr) CloseHandle(*mapHandle);
  *mapHandle = nullptr;
}

// The search and registration step; the caller holds the lock.
int CheckMapPrinterLocked(HANDLE* mapHandle, const wchar_t* printer, int kind, HWND ownWindow,
                          HWND* otherWindow) {
  CTraceScope trace(L"CheckMapPrinter");
  if (otherWindow != nullptr) *otherWindow = nullptr;
  const DWORD slot = SlotOffset(kind);
  if (slot == 0) return 1;
  const wchar_t* name = OrEmpty(printer);
  const size_t length = wcsnlen(name, kMapNameChars);
  // An empty name would read back as a free record; a name that does not fit
  // its field cannot be stored.
  if (length == 0 || length >= kMapNameChars) {
    trace.Write(L"Error : printer name empty or too long\n");
    CloseMap(mapHandle);
    return 2;
  }
  CMapTable table(*mapHandle);
  if (!table.IsValid()) {
    trace.Write(L"Error : MapViewOfFile %lu\n", GetLastError());
    CloseMap(mapHandle);
    return 2;
  }
  const int64_t own = mapfile::StoredWindow(ownWindow);

  for (DWORD i = 0; i < kMapRecordCount && !table.IsEnd(i); ++i) {
    if (table.IsFree(i) || !table.NameEquals(i, name)) continue;
    const int64_t current = table.Slot(i, slot);
    if (IsLiveWindow(current)) {
      if (otherWindow != nullptr) *otherWindow = mapfile::WindowFromStored(current);
      return 1;
    }
    table.SetSlot(i, slot, own);  // free slot, or a window that has gone
    return 0;
  }

  // A name starting with the end marker would hide its own record and every
  // record behind it; such a printer runs without a guard rather than
  // overwrite other printers' entries.
  if (name[0] == kMapEndMarker) return 0;

  for (DWORD i = 0; i < kMapRecordCount; ++i) {
    const bool end = table.IsEnd(i);
    if (!end && !table.IsFree(i)) continue;
    table.Fill(i, name, length);
    if (end && i + 1 < kMapRecordCount) table.MarkEnd(i + 1);
    table.SetSlot(i, slot, own);
    return 0;
  }
  trace.Write(L"Warning : map file full\n");
  return 0;  // all records in use: this printer goes unguarded
}

}  // namespace

CMapTableLock::CMapTableLock(const std::wstring& mapName) {
  const std::wstring lockName = mapName + kMapLockSuffix;
  m_mutex.Reset(CreateMutexW(nullptr, FALSE, lockName.c_str()));
  if (!m_mutex) return;
  // An abandoned lock is ours now; the table it guarded is checked record by
  // record anyway.
  const DWORD wait = WaitForSingleObject(m_mutex.Get(), kWaitMs);
  m_held = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
}

CMapTableLock::~CMapTableLock() {
  if (m_held) ReleaseMutex(m_mutex.Get());
}

std::wstring GetMapFileName(const wchar_t* printerName) {
  CTraceScope trace(L"GetMapFileName");
  const std::wstring printer = OrEmpty(printerName);
  if (!printer.empty()) {
    const std::wstring driver = GetPrinterDriverName(printer);
    if (!driver.empty()) {
      std::wstring name = GetDriverString(L"MapFileName", driver, printer);
      if (!name.empty()) return name;
    }
  }
  return kDefaultMapFileName;
}

namespace mapfile {

int MultiExecuteCheck(const std::wstring& mapName, const wchar_t* printerName, const wchar_t* portName, int kind,
                      HWND ownWindow, HWND* otherWindow, HANDLE* mapHandle) {
  CTraceScope trace(L"MultiExecuteCheck");
  if (otherWindow != nullptr) *otherWindow = nullptr;
  if (mapHandle == nullptr) return 2;
  *mapHandle = nullptr;
  if (mapName.empty()) return 2;

  CMapTableLock lock(mapName);
  SetLastError(ERROR_SUCCESS);  // the lock's creation may have left ERROR_ALREADY_EXISTS behind
  CScopedHandle section(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kMapFileSize,
                                           mapName.c_str()));
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  if (!section) {
    trace.Write(L"Error : CreateFileMapping %lu\n", GetLastError());
    return 0;  // no guard
  }
  if (!existed) {
    CScopedView first(MapViewOfFile(section.Get(), FILE_MAP_WRITE, 0, 0, kMapRecordSize));
    if (!first) {
      trace.Write(L"Error : MapViewOfFile %lu\n", GetLastError());
      return 0;
    }
    static_cast<wchar_t*>(first.Get())[0] = kMapEndMarker;
  }
  *mapHandle = section.Detach();  // the caller's
  return CheckMapPrinterLocked(mapHandle, PrinterKey(printerName, portName), kind, ownWindow, otherWindow);
}

int CheckMapPrinter(const std::wstring& mapName, HANDLE* mapHandle, const wchar_t* printer, int kind,
                    HWND ownWindow, HWND* otherWindow) {
  if (otherWindow != nullptr) *otherWindow = nullptr;
  if (mapHandle == nullptr) return 2;
  if (mapName.empty()) {
    CloseMap(mapHandle);
    return 2;
  }
  CMapTableLock lock(mapName);
  return CheckMapPrinterLocked(mapHandle, printer, kind, ownWindow, otherWindow);
}

void ReleaseMapPrinter(const std::wstring& mapName, HANDLE mapHandle, const wchar_t* printerName,
                       const wchar_t* portName, int kind) {
  CTraceScope trace(L"ReleaseMapPrinter");
  const DWORD slot = SlotOffset(kind);
  const wchar_t* name = PrinterKey(printerName, portName);
  if (mapHandle == nullptr || slot == 0 || name[0] == L'\0' || mapName.empty()) return;
  CMapTableLock lock(mapName);
  CMapTable table(mapHandle);
  if (!table.IsValid()) {
    trace.Write(L"Error : MapViewOfFile %lu\n", GetLastError());
    return;
  }
  for (DWORD i = 0; i < kMapRecordCount && !table.IsEnd(i); ++i) {
    if (table.IsFree(i) || !table.NameEquals(i, name)) continue;
    int others = 0;
    for (DWORD offset : {kMapSlotStatus, kMapSlotPrefs, kMapSlotTray}) {
      if (offset != slot && table.Slot(i, offset) != 0) ++others;
    }
    table.SetSlot(i, slot, 0);
    if (others == 0) table.MarkFree(i);
    return;
  }
}

int SethWindow(const std::wstring& mapName, const wchar_t* printerName, const wchar_t* portName, HWND window) {
  CTraceScope trace(L"SethWindow");
  if (mapName.empty()) return -1;
  CMapTableLock lock(mapName);
  CScopedHandle section(OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, mapName.c_str()));
  if (!section) return -1;
  CMapTable table(section.Get());
  if (!table.IsValid()) return -1;
  const wchar_t* name = PrinterKey(printerName, portName);
  for (DWORD i = 0; i < kMapRecordCount; ++i) {
    if (table.IsEnd(i)) return -2;
    if (table.IsFree(i) || !table.NameEquals(i, name)) continue;
    table.SetSlot(i, kMapSlotTray, StoredWindow(window));
    return 0;
  }
  return 1;
}

}  // namespace mapfile

int MultiExecuteCheck(const wchar_t* printerName, const wchar_t* portName, int kind, HWND ownWindow,
                      HWND* otherWindow, HANDLE* mapHandle) {
  if (otherWindow != nullptr) *otherWindow = nullptr;
  if (mapHandle == nullptr) return 2;
  return mapfile::MultiExecuteCheck(GetMapFileName(printerName), printerName, portName, kind, ownWindow,
                                    otherWindow, mapHandle);
}

int CheckMapPrinter(HANDLE* mapHandle, const wchar_t* printer, int kind, HWND ownWindow, HWND* otherWindow) {
  return mapfile::CheckMapPrinter(GetMapFileName(printer), mapHandle, printer, kind, ownWindow, otherWindow);
}

void ReleaseMapPrinter(HANDLE mapHandle, const wchar_t* printerName, const wchar_t* portName, int kind) {
  if (mapHandle == nullptr) return;
  mapfile::ReleaseMapPrinter(GetMapFileName(printerName), mapHandle, printerName, portName, kind);
}

int SethWindow(const wchar_t* printerName, const wchar_t* portName, HWND window) {
  return mapfile::SethWindow(GetMapFileName(printerName), printerName, portName, window);
}

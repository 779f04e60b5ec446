// The single-instance map file read without taking part in it: a test that
// only looks must not register a window of its own, not even for a moment
// (an agent starting then would find it and give up).
//
//   stmtest::CMapTableView table(GetMapFileName(printer));
//   if (table.Ok()) HWND agent = table.LiveWindow(printer, kMapSlotTray);
#pragma once
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/mapfile.h"
#include "foundation/scopedwin.h"

namespace stmtest {

class CMapTableView {
 public:
  explicit CMapTableView(const std::wstring& mapName)
      : m_section(OpenFileMappingW(FILE_MAP_READ, FALSE, mapName.c_str())),
        m_view(m_section ? MapViewOfFile(m_section.Get(), FILE_MAP_READ, 0, 0, kMapFileSize) : nullptr) {}
  bool Ok() const { return m_view.IsValid(); }
  const BYTE* Record(DWORD i) const { return static_cast<const BYTE*>(m_view.Get()) + i * kMapRecordSize; }
  std::wstring Name(DWORD i) const {
    const wchar_t* name = reinterpret_cast<const wchar_t*>(Record(i));
    return std::wstring(name, wcsnlen(name, kMapNameChars));
  }
  wchar_t First(DWORD i) const { return reinterpret_cast<const wchar_t*>(Record(i))[0]; }
  HWND Slot(DWORD i, DWORD offset) const {
    int64_t value = 0;
    std::memcpy(&value, Record(i) + offset, sizeof value);
    return mapfile::WindowFromStored(value);
  }
  // Indexes of used records of that name (exact case).
  std::vector<DWORD> Find(const std::wstring& name) const {
    std::vector<DWORD> found;
    for (DWORD i = 0; i < kMapRecordCount && First(i) != kMapEndMarker; ++i)
      if (First(i) != 0 && Name(i) == name) found.push_back(i);
    return found;
  }
  // The live window in that slot of the record the system would match for
  // the name (without regard to case); null when none.
  HWND LiveWindow(const std::wstring& name, DWORD slot) const {
    if (!Ok()) return nullptr;
    for (DWORD i = 0; i < kMapRecordCount && First(i) != kMapEndMarker; ++i) {
      if (First(i) == 0) continue;
      const std::wstring stored = Name(i);
      if (CompareStringOrdinal(stored.c_str(), static_cast<int>(stored.size()), name.c_str(),
                               static_cast<int>(name.size()), TRUE) != CSTR_EQUAL)
        continue;
      const HWND window = Slot(i, slot);
      return window != nullptr && IsWindow(window) ? window : nullptr;
    }
    return nullptr;
  }

 private:
  CScopedHandle m_section;
  CScopedView m_view;
};

}  // namespace stmtest

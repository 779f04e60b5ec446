// One tiny owner per kind of Win32 resource, so every exit path releases it.
#pragma once
#include <windows.h>
#include <winspool.h>

template <class T, class Traits>
class CScoped {
 public:
  CScoped() = default;
  explicit CScoped(T value) : m_value(value) {}
  ~CScoped() { Reset(); }
  CScoped(const CScoped&) = delete;
  CScoped& operator=(const CScoped&) = delete;
  CScoped(CScoped&& other) noexcept : m_value(other.Detach()) {}
  CScoped& operator=(CScoped&& other) noexcept {
    if (this != &other) Reset(other.Detach());
    return *this;
  }

  T Get() const { return m_value; }
  T* Receive() { Reset(); return &m_value; }  // for out-parameters
  bool IsValid() const { return Traits::IsValid(m_value); }
  explicit operator bool() const { return IsValid(); }
  T Detach() { T v = m_value; m_value = Traits::Invalid(); return v; }
  void Reset(T value = Traits::Invalid()) {
    if (Traits::IsValid(m_value)) Traits::Close(m_value);
    m_value = value;
  }

 private:
  T m_value = Traits::Invalid();
};

struct CModuleTraits {
  static HMODULE Invalid() { return nullptr; }
  static bool IsValid(HMODULE h) { return h != nullptr; }
  static void Close(HMODULE h) { FreeLibrary(h); }
};
struct CHandleTraits {  // handles whose "none" is null (threads, events, mutexes, mappings)
  static HANDLE Invalid() { return nullptr; }
  static bool IsValid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { CloseHandle(h); }
};
struct CFileTraits {  // CreateFile handles, whose "none" is INVALID_HANDLE_VALUE
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static bool IsValid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { CloseHandle(h); }
};
struct CKeyTraits {
  static HKEY Invalid() { return nullptr; }
  static bool IsValid(HKEY h) { return h != nullptr; }
  static void Close(HKEY h) { RegCloseKey(h); }
};
struct CPrinterTraits {
  static HANDLE Invalid() { return nullptr; }
  static bool IsValid(HANDLE h) { return h != nullptr; }
  static void Close(HANDLE h) { ClosePrinter(h); }
};
struct CGlobalTraits {
  static HGLOBAL Invalid() { return nullptr; }
  static bool IsValid(HGLOBAL h) { return h != nullptr; }
  static void Close(HGLOBAL h) { GlobalFree(h); }
};
struct CViewTraits {
  static void* Invalid() { return nullptr; }
  static bool IsValid(void* p) { return p != nullptr; }
  static void Close(void* p) { UnmapViewOfFile(p); }
};
struct CGdiTraits {
  static HGDIOBJ Invalid() { return nullptr; }
  static bool IsValid(HGDIOBJ h) { return h != nullptr; }
  static void Close(HGDIOBJ h) { DeleteObject(h); }
};

struct CIconTraits {
  static HICON Invalid() { return nullptr; }
  static bool IsValid(HICON h) { return h != nullptr; }
  static void Close(HICON h) { DestroyIcon(h); }
};
struct CMenuTraits {
  static HMENU Invalid() { return nullptr; }
  static bool IsValid(HMENU h) { return h != nullptr; }
  static void Close(HMENU h) { DestroyMenu(h); }
};

using CScopedModule = CScoped<HMODULE, CModuleTraits>;
using CScopedHandle = CScoped<HANDLE, CHandleTraits>;
using CScopedFile = CScoped<HANDLE, CFileTraits>;
using CScopedKey = CScoped<HKEY, CKeyTraits>;
using CScopedPrinter = CScoped<HANDLE, CPrinterTraits>;
using CScopedGlobal = CScoped<HGLOBAL, CGlobalTraits>;
using CScopedView = CScoped<void*, CViewTraits>;
using CScopedGdiObject = CScoped<HGDIOBJ, CGdiTraits>;
using CScopedIcon = CScoped<HICON, CIconTraits>;
using CScopedMenu = CScoped<HMENU, CMenuTraits>;

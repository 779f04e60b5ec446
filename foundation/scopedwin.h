// One tiny owner per kind of Win32 resource, so every exit path releases it,
// and the one lock type of the system (a critical section and its holder).
//
//   CScopedKey key;
//   if (RegOpenKeyExW(root, path, 0, KEY_READ, key.Receive()) == ERROR_SUCCESS) ...
//   CScopedWindowDC dc(hwnd);                  // GetDC / ReleaseDC
//   CLockHolder lock(m_lock);                  // m_lock is a CCriticalSection
//
// Threads are owned by CWorkerThread (workerthread.h); a thread handle that
// is only waited for goes into a CScopedThread.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <rpc.h>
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
struct CDCTraits {  // memory and other created device contexts (DeleteDC)
  static HDC Invalid() { return nullptr; }
  static bool IsValid(HDC h) { return h != nullptr; }
  static void Close(HDC h) { DeleteDC(h); }
};
struct CHookTraits {
  static HHOOK Invalid() { return nullptr; }
  static bool IsValid(HHOOK h) { return h != nullptr; }
  static void Close(HHOOK h) { UnhookWindowsHookEx(h); }
};
struct CImageListTraits {  // ImageList_Destroy: link comctl32 where one is used
  static HIMAGELIST Invalid() { return nullptr; }
  static bool IsValid(HIMAGELIST h) { return h != nullptr; }
  static void Close(HIMAGELIST h) { ImageList_Destroy(h); }
};
struct CRpcBindingTraits {
  static RPC_BINDING_HANDLE Invalid() { return nullptr; }
  static bool IsValid(RPC_BINDING_HANDLE h) { return h != nullptr; }
  static void Close(RPC_BINDING_HANDLE h) { RpcBindingFree(&h); }
};
struct CRpcStringTraits {
  static RPC_WSTR Invalid() { return nullptr; }
  static bool IsValid(RPC_WSTR s) { return s != nullptr; }
  static void Close(RPC_WSTR s) { RpcStringFreeW(&s); }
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
using CScopedDC = CScoped<HDC, CDCTraits>;
using CScopedHook = CScoped<HHOOK, CHookTraits>;
using CScopedImageList = CScoped<HIMAGELIST, CImageListTraits>;
using CScopedRpcBinding = CScoped<RPC_BINDING_HANDLE, CRpcBindingTraits>;
using CScopedRpcString = CScoped<RPC_WSTR, CRpcStringTraits>;
using CScopedThread = CScoped<HANDLE, CHandleTraits>;

// The device context of a window, from GetDC (or GetWindowDC), given back to
// that window.
class CScopedWindowDC {
 public:
  explicit CScopedWindowDC(HWND window) : m_window(window), m_dc(GetDC(window)) {}
  CScopedWindowDC(HWND window, HDC dc) : m_window(window), m_dc(dc) {}
  ~CScopedWindowDC() {
    if (m_dc != nullptr) ReleaseDC(m_window, m_dc);
  }
  CScopedWindowDC(const CScopedWindowDC&) = delete;
  CScopedWindowDC& operator=(const CScopedWindowDC&) = delete;

  HDC Get() const { return m_dc; }
  explicit operator bool() const { return m_dc != nullptr; }

 private:
  HWND m_window;
  HDC m_dc;
};

// The lock of the system: a critical section that remembers whether it could
// be set up (on current systems it always can), held by a CLockHolder.
class CCriticalSection {
 public:
  CCriticalSection() { m_initialized = InitializeCriticalSectionAndSpinCount(&m_cs, 0) != FALSE; }
  ~CCriticalSection() {
    if (m_initialized) DeleteCriticalSection(&m_cs);
  }
  CCriticalSection(const CCriticalSection&) = delete;
  CCriticalSection& operator=(const CCriticalSection&) = delete;

  bool IsInitialized() const { return m_initialized; }
  void Enter() { EnterCriticalSection(&m_cs); }
  void Leave() { LeaveCriticalSection(&m_cs); }

 private:
  CRITICAL_SECTION m_cs;
  bool m_initialized = false;
};

class CLockHolder {
 public:
  explicit CLockHolder(CCriticalSection& lock) : m_lock(lock) { m_lock.Enter(); }
  ~CLockHolder() { m_lock.Leave(); }
  CLockHolder(const CLockHolder&) = delete;
  CLockHolder& operator=(const CLockHolder&) = delete;

 private:
  CCriticalSection& m_lock;
};

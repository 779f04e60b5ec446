// The interface library transport: the print-job host's library on this
// machine, loaded from the host program's own directory and bound by ordinal.
#include <windows.h>

#include "core/progress/pminterface.h"
#include "foundation/diaglog.h"
#include "foundation/drvfiles.h"
#include "foundation/scopedwin.h"

namespace {

// The name comes from the driver's files. Only a plain file name is taken, so
// the name cannot point the load at another directory.
bool IsPlainFileName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L".." || !FitsFixedText(name)) return false;
  return name.find_first_of(L"\\/:") == std::wstring::npos;
}

// Directory of the running program with a trailing backslash; empty when its
// path is not available in full.
std::wstring HostDirectory() {
  wchar_t path[kMaxText] = {};
  DWORD n = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(kMaxText));
  if (n == 0 || n >= kMaxText) return {};
  std::wstring dir(path, n);
  size_t slash = dir.find_last_of(L'\\');
  if (slash == std::wstring::npos) return {};
  dir.resize(slash + 1);
  return dir;
}

template <class F>
bool Bind(HMODULE module, WORD ordinal, F& fn) {
  fn = reinterpret_cast<F>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal)));
  return fn != nullptr;
}

class CProgressIFLibrary : public CProgressIF {
 public:
  explicit CProgressIFLibrary(HMODULE module) : m_module(module) {}

  bool BindAll() {
    HMODULE m = m_module.Get();
    return Bind(m, pm::kOrdOpen, m_open) && Bind(m, pm::kOrdClose, m_close) && Bind(m, pm::kOrdTest, m_test) &&
           Bind(m, pm::kOrdGetCurrentJob, m_getCurrentJob) && Bind(m, pm::kOrdTestJob, m_testJob) &&
           Bind(m, pm::kOrdSetJobInfo, m_setJobInfo) && Bind(m, pm::kOrdGetJobInfo, m_getJobInfo) &&
           Bind(m, pm::kOrdStartProgress, m_startProgress) && Bind(m, pm::kOrdEndProgress, m_endProgress);
  }

  HANDLE VEMA_Open(const std::wstring& printerName, const std::wstring& portName, DWORD level,
                   DWORD* jobId) override {
    return m_open(printerName.c_str(), portName.c_str(), level, jobId);
  }
  void VEMA_Close(HANDLE handle) override { m_close(handle); }
  BOOL VEMA_Test(HANDLE handle) override { return m_test(handle); }
  DWORD VEMA_GetCurrentJob(HANDLE handle) override { return m_getCurrentJob(handle); }
  BOOL VEMA_TestJob(HANDLE handle, DWORD job) override { return m_testJob(handle, job); }
  BOOL VEMA_SetJobInfo(HANDLE handle, DWORD job, DWORD infoId, const void* value) override {
    return m_setJobInfo(handle, job, infoId, value);
  }
  BOOL VEMA_GetJobInfo(HANDLE handle, DWORD job, DWORD infoId, void* buffer, DWORD size,
                       DWORD* sizeOut) override {
    return m_getJobInfo(handle, job, infoId, buffer, size, sizeOut);
  }
  void VEMA_StartProgress(HANDLE handle, DWORD job) override { m_startProgress(handle, job); }
  void VEMA_EndProgress(HANDLE handle, DWORD job) override { m_endProgress(handle, job); }
  const wchar_t* Transport() const override { return L"library"; }

 private:
  CScopedModule m_module;
  PFN_VEMA_Open m_open = nullptr;
  PFN_VEMA_Close m_close = nullptr;
  PFN_VEMA_Test m_test = nullptr;
  PFN_VEMA_GetCurrentJob m_getCurrentJob = nullptr;
  PFN_VEMA_TestJob m_testJob = nullptr;
  PFN_VEMA_SetJobInfo m_setJobInfo = nullptr;
  PFN_VEMA_GetJobInfo m_getJobInfo = nullptr;
  PFN_VEMA_StartProgress m_startProgress = nullptr;
  PFN_VEMA_EndProgress m_endProgress = nullptr;
};

}  // namespace

std::unique_ptr<CProgressIF> LoadProgressLibrary(const std::wstring& interfaceName) {
  CTraceScope trace(L"CProgressMeter::LoadProgressLibrary");
  if (!IsPlainFileName(interfaceName)) {
    trace.Write(L"Error : not a file name : %ls\n", interfaceName.c_str());
    return nullptr;
  }
  std::wstring path = HostDirectory();
  HMODULE module = nullptr;
  if (!path.empty() && FitsFixedText(path + interfaceName)) {
    path += interfaceName;
    module = LoadLibraryW(path.c_str());
  } else {
    // Without the program's path, the application directory and the system
    // directories are searched, never the current directory.
    path = interfaceName;
    module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  }
  if (!module) {
    trace.Write(L"Error : LoadLibrary %ls : %lu\n", path.c_str(), GetLastError());
    return nullptr;
  }
  auto library = std::make_unique<CProgressIFLibrary>(module);
  if (!library->BindAll()) {
    trace.Write(L"Error : %ls lacks an operation\n", path.c_str());
    return nullptr;
  }
  trace.Write(L"Loaded : %ls\n", path.c_str());
  return library;
}

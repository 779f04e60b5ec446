// kitinstall: installs the Sample Inkjet Driver, its three printers and the
// virtual printer into the spooler of the running system (the Wine prefix).
// Every file comes from the folder of this program (bin/ of a build) and its
// sampledriver/ sub-folder. Running it again replaces what it installed.
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kit/spool/kitspool.h"

namespace {

const wchar_t kDriverName[] = L"Sample Inkjet Driver";

struct PrinterDef {
  const wchar_t* name;
  const wchar_t* port;
};
const PrinterDef kPrinters[] = {
    {L"Sample Inkjet Local", L"USB001"},
    {L"Sample Inkjet Network", L"IP_192.0.2.10"},
    {L"Sample Inkjet Mismatch", L"USB002"},
};

#ifdef _WIN64
const wchar_t kEnvironment[] = L"Windows x64";
const wchar_t kDrvAux[] = L"drvaux.dll";
const wchar_t kUtility[] = L"sxuty.dll";
#else
const wchar_t kEnvironment[] = L"Windows NT x86";
const wchar_t kDrvAux[] = L"drvaux32.dll";
const wchar_t kUtility[] = L"sxuty32.dll";
#endif

// The main module doubles as the configuration module: the sample has no
// user interface of its own.
const wchar_t kMainModule[] = L"sxdrv.dll";
const wchar_t kDataFile[] = L"sampledriver\\sxdriver.ini";

// Further package files below the program's folder; optional ones are
// installed once a build makes them.
struct PackageFile {
  const wchar_t* relPath;
  bool required;
};
const PackageFile kPackage[] = {
    {L"sampledriver\\sxinstall.dat", true},
    {L"sampledriver\\sxmodels.ini", true},
    {kDrvAux, true},
    {L"monicore.dll", true},
    {L"traylet.exe", false},
    {L"sxres.dll", false},
    {L"sxsound.dll", false},
    {L"sxbmp.dll", false},
    {kUtility, false},
    // URL library (GoVelmoModuleI), and its variant without GV_freeW for tests.
    {L"sxurl.dll", false},
    {L"sxurl_nofree.dll", false},
    // Recording stand-ins of the front-end and the driver's programs.
    {L"statrun.exe", false},
    {L"sxinkord.exe", false},
    {L"sxupdate.exe", false},
    {L"sxinkmon.exe", false},
    // The shared-printer service program (STMSRV_NAME), a recording stand-in.
    {L"statsvc.exe", false},
};

// Virtual printer: into the system directory and the driver's InstallPath.
const wchar_t* const kVirtualPrinter[] = {L"QVAPI.DLL", L"QVAPI2.DLL", L"QVAPI3.DLL",
                                          L"QVAPI4.DLL", L"vprinter.ini"};

void Say(const std::wstring& line) {
  fwprintf(stdout, L"kitinstall: %ls\n", line.c_str());
  fflush(stdout);
}

bool FileExists(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring DirOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring NameOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring ProgramDir() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) return DirOf(std::wstring(buf.data(), n));
    buf.resize(buf.size() * 2);
  }
}

std::wstring SystemDir() {
  wchar_t buf[MAX_PATH];
  UINT n = GetSystemDirectoryW(buf, MAX_PATH);
  return (n == 0 || n >= MAX_PATH) ? std::wstring() : std::wstring(buf, n);
}

// Directory of the installed driver's main module, as the spooler reports it.
// Other programs may add drivers between the size query and the read, so the
// read is retried with the new size.
std::wstring InstalledDriverDir() {
  std::vector<BYTE> buf;
  DWORD needed = 0, count = 0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (EnumPrinterDriversW(nullptr, const_cast<wchar_t*>(kEnvironment), 3, buf.data(),
                            static_cast<DWORD>(buf.size()), &needed, &count)) {
      const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buf.data());
      for (DWORD i = 0; i < count; ++i) {
        if (info[i].pName && info[i].pDriverPath && lstrcmpW(info[i].pName, kDriverName) == 0)
          return DirOf(info[i].pDriverPath);
      }
      return {};
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
    buf.assign(needed, 0);
  }
  return {};
}

bool ReadWhole(const std::wstring& path, std::vector<char>& out) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(h, &size) && size.QuadPart < (64 << 20);
  if (ok) {
    out.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    ok = out.empty() || (ReadFile(h, out.data(), static_cast<DWORD>(out.size()), &got, nullptr) &&
                         got == out.size());
  }
  CloseHandle(h);
  return ok;
}

bool SameContent(const std::wstring& a, const std::wstring& b) {
  std::vector<char> x, y;
  return ReadWhole(a, x) && ReadWhole(b, y) && x == y;
}

// Renamed copies of dst from earlier runs (see MoveAside).
std::wstring AsideName(const std::wstring& dst, int i) { return dst + L".old" + std::to_wstring(i); }
constexpr int kAsides = 10;

// Deletes the asides of dst that nothing holds loaded any more.
void DropAsides(const std::wstring& dst) {
  for (int i = 0; i < kAsides; ++i) DeleteFileW(AsideName(dst, i).c_str());
}

// Renames dst out of the way: a file that a running program holds loaded
// cannot be overwritten, but it can be renamed.
bool MoveAside(const std::wstring& dst) {
  DropAsides(dst);
  for (int i = 0; i < kAsides; ++i) {
    const std::wstring aside = AsideName(dst, i);
    if (!FileExists(aside)) return MoveFileW(dst.c_str(), aside.c_str()) != FALSE;
  }
  return false;
}

// Copies src over dst; a copy already in place is left alone.
DWORD CopyOver(const std::wstring& src, const std::wstring& dst) {
  DropAsides(dst);
  if (FileExists(dst) && SameContent(src, dst)) return ERROR_SUCCESS;
  if (CopyFileW(src.c_str(), dst.c_str(), FALSE)) return ERROR_SUCCESS;
  const DWORD err = GetLastError();
  if (!MoveAside(dst)) return err;
  return CopyFileW(src.c_str(), dst.c_str(), FALSE) ? ERROR_SUCCESS : GetLastError();
}

// On success, installed is the driver directory the spooler reports.
bool InstallDriver(const std::wstring& bin, std::wstring& installed) {
  kitspool::DriverFiles files;
  files.name = kDriverName;
  files.environment = kEnvironment;
  files.driverPath = bin + L"\\" + kMainModule;
  files.configFile = files.driverPath;
  files.dataFile = bin + L"\\" + kDataFile;
  for (const std::wstring& path : {files.driverPath, files.dataFile}) {
    if (!FileExists(path)) {
      Say(L"missing " + path);
      return false;
    }
  }
  for (const auto& f : kPackage) {
    const std::wstring path = bin + L"\\" + f.relPath;
    if (FileExists(path)) {
      files.dependentFiles.push_back(path);
    } else if (f.required) {
      Say(L"missing " + path);
      return false;
    } else {
      Say(NameOf(path) + L" not built yet, skipped");
    }
  }
  // The spooler answers success but keeps an installed file that a running
  // program holds loaded, so changed files are moved aside first and every
  // installed file is compared with its source afterwards.
  std::vector<std::wstring> sources = files.dependentFiles;
  sources.push_back(files.driverPath);
  sources.push_back(files.dataFile);
  const std::wstring dir = kitspool::InstalledDriverDirectory(kEnvironment);
  for (const std::wstring& src : sources) {
    const std::wstring dst = dir + L"\\" + NameOf(src);
    if (dir.empty()) break;
    DropAsides(dst);
    if (FileExists(dst) && !SameContent(src, dst)) MoveAside(dst);
  }
  if (DWORD err = kitspool::InstallDriver(files)) {
    Say(L"installing the driver \"" + std::wstring(kDriverName) + L"\" failed, error " +
        std::to_wstring(err));
    return false;
  }
  installed = InstalledDriverDir();
  for (const std::wstring& src : sources) {
    const std::wstring dst = installed + L"\\" + NameOf(src);
    if (installed.empty() || !SameContent(src, dst)) {
      Say(L"the spooler did not install " + src);
      return false;
    }
    DropAsides(dst);
  }
  Say(L"driver \"" + std::wstring(kDriverName) + L"\" installed in " + installed);
  return true;
}

bool AddPrinters() {
  for (const auto& p : kPrinters) {
    if (DWORD err = kitspool::AddPrinter(p.name, kDriverName, p.port)) {
      Say(L"adding the printer \"" + std::wstring(p.name) + L"\" failed, error " +
          std::to_wstring(err));
      return false;
    }
    Say(L"printer \"" + std::wstring(p.name) + L"\" on " + p.port);
  }
  return true;
}

bool CopyVirtualPrinter(const std::wstring& bin, const std::wstring& driverDir) {
  const std::wstring sysDir = SystemDir();
  if (sysDir.empty() || driverDir.empty()) {
    Say(L"no system or driver directory");
    return false;
  }
  for (const wchar_t* name : kVirtualPrinter) {
    const std::wstring src = bin + L"\\" + name;
    if (!FileExists(src)) {
      Say(std::wstring(name) + L" not built yet, skipped");
      continue;
    }
    for (const std::wstring& dir : {sysDir, driverDir}) {
      const std::wstring dst = dir + L"\\" + name;
      if (DWORD err = CopyOver(src, dst)) {
        Say(L"copying " + src + L" to " + dst + L" failed, error " + std::to_wstring(err));
        return false;
      }
    }
    Say(std::wstring(name) + L" in the system and driver directories");
  }
  return true;
}

}  // namespace

int main() {
  const std::wstring bin = ProgramDir();
  if (bin.empty()) {
    Say(L"cannot find its own folder");
    return 1;
  }
  std::wstring driverDir;
  if (!InstallDriver(bin, driverDir) || !AddPrinters() || !CopyVirtualPrinter(bin, driverDir))
    return 1;
  Say(L"done");
  return 0;
}

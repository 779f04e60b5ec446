/*
 * Fills the version dialog. CVersionSources gathers names and paths from the printer information
 * record; OnInitDialog reads the driver version from the model data file and the front end,
 * monitor and receiver versions from file version resources through ReadProductVersion. It also
 * collects CLibraryFacts from driver settings and the library information key, which
 * ComposeLibraryVersion turns into the library line. SetVersion prefixes "Ver. " and skips empty
 * text, so a control keeps its template text when a version is unknown.
 */
#include "core/statuswindow/versiondlg.h"

#include <cwchar>
#include <iterator>
#include <utility>
#include <vector>

#include "core/statuswindow/statusres.h"
#include "foundation/baseinfo.h"
#include "foundation/datreader.h"
#include "foundation/diaglog.h"
#include "foundation/drvfiles.h"
#include "foundation/machinekey.h"
#include "foundation/safeload.h"
#include "foundation/scopedwin.h"
#include "foundation/settings.h"

namespace {

constexpr wchar_t kVersionPrefix[] = L"Ver. ";
constexpr wchar_t kNoVersion[] = L"N/A";

bool SameFile(const std::wstring& a, const wchar_t* b) { return SameNameNoCase(a, b); }

// A generation from the settings wins; only 0 falls back to the library's file name. Any
// generation above 4 counts as 4.
bool IsGeneration4(const CLibraryFacts& facts) {
  return facts.generation >= 4 || (facts.generation == 0 && SameFile(facts.libraryFile, L"QVAPI4.DLL"));
}
bool IsGeneration2(const CLibraryFacts& facts) {
  return facts.generation == 2 || (facts.generation == 0 && SameFile(facts.libraryFile, L"QVAPI2.DLL"));
}
bool IsGeneration3(const CLibraryFacts& facts) {
  return facts.generation == 3 || (facts.generation == 0 && SameFile(facts.libraryFile, L"QVAPI3.DLL"));
}

// The generation's own version, with the base version after it when the
// driver has a network set-up.
std::wstring WithBase(const std::wstring& own, const CLibraryFacts& facts) {
  // Own "2.1", base "1.0" and a network name give "2.1 / 1.0"; with own empty they give "1.0", and
  // without a network name the result is just own, or empty.
  if (own.empty()) return facts.networkName ? facts.baseVersion : std::wstring();
  if (facts.networkName && !facts.baseVersion.empty()) return own + L" / " + facts.baseVersion;
  return own;
}

}  // namespace

CVersionSources CVersionSources::FromRecord() {
  const CBaseInfo& info = BaseInfo();
  CVersionSources sources;
  sources.printerName = info.m_szPrinterName;
  sources.driverName = info.m_szDriverName;
  sources.modelId = info.m_szModelID;
  sources.modelDataFile = info.m_szModelDataFile;
  sources.installDir = info.m_szInstallDir;
  wchar_t path[MAX_PATH] = {};
  if (info.m_hModuleInstance != nullptr &&
      GetModuleFileNameW(info.m_hModuleInstance, path, MAX_PATH) < MAX_PATH) {
    sources.monitorModule = path;
  }
  return sources;
}

std::wstring ReadProductVersion(const std::wstring& path) {
  if (path.empty()) return std::wstring();
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return std::wstring();
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return std::wstring();
  struct Translation {
    WORD language;
    WORD codePage;
  };
  Translation* translations = nullptr;
  UINT bytes = 0;
  if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                      &bytes) ||
      translations == nullptr || bytes < sizeof(Translation)) {
    return std::wstring();
  }
  wchar_t query[64];
  // Only the first translation is used; its two words form eight lowercase hex digits, language
  // 0x0411 with code page 0x04B0 giving "041104b0".
  swprintf(query, std::size(query), L"\\StringFileInfo\\%04x%04x\\ProductVersion", translations[0].language,
           translations[0].codePage);
  wchar_t* text = nullptr;
  UINT chars = 0;
  if (!VerQueryValueW(block.data(), query, reinterpret_cast<void**>(&text), &chars) || text == nullptr) {
    return std::wstring();
  }
  // The length counts the terminator; a value without one ends at the block.
  std::wstring version(text, wcsnlen(text, chars));
  // Longer text is cut to kMaxText - 1 characters.
  if (version.size() > kMaxText - 1) version.resize(kMaxText - 1);
  return version;
}

CLibraryVersion ComposeLibraryVersion(const CLibraryFacts& facts) {
  bool show = true;
  bool forced = true;
  // Generation 3 is hidden outright, and it is tested first, so generation 0 with QVAPI3.DLL is
  // hidden too.
  if (IsGeneration3(facts)) {
    show = false;
  } else if (IsGeneration4(facts) && facts.agentType != 0) {
    show = facts.networkName;
    forced = false;
  }
  CLibraryVersion result;
  // Otherwise the line shows whenever the key exists, even with an empty base version.
  if (!show || !facts.keyPresent || (facts.baseVersion.empty() && !forced)) return result;
  result.shown = true;
  // Generation 2 with no network name and an empty QVAPI2Version stays shown with empty text, so
  // the control keeps its template text.
  if (IsGeneration4(facts)) {
    result.text = WithBase(facts.version4, facts);
  } else if (IsGeneration2(facts)) {
    result.text = WithBase(facts.version2, facts);
  } else {
    result.text = facts.baseVersion;
  }
  return result;
}

CVersionDlg::CVersionDlg(HWND owner, HINSTANCE resources, CVersionSources sources)
    : CDialogBase(owner, resources, IDD_VERSION), m_sources(std::move(sources)) {}

void CVersionDlg::SetVersion(int id, const std::wstring& version) {
  if (!version.empty()) SetDlgItemTextW(Hwnd(), id, (kVersionPrefix + version).c_str());
}

void CVersionDlg::ShowItem(int id, bool show) {
  if (HWND item = GetDlgItem(Hwnd(), id)) ShowWindow(item, show ? SW_SHOW : SW_HIDE);
}

BOOL CVersionDlg::OnInitDialog() {
  CTraceScope trace(L"CVersionDlg::OnInitDialog");
  const CVersionSources& s = m_sources;

  const std::wstring driverVersion = ReadIniText(s.modelDataFile, s.modelId.c_str(), L"VEWVER");
  // An "N/A" value leaves the control as it is.
  if (driverVersion != kNoVersion) SetVersion(IDC_VER_DRIVER, driverVersion);

  std::wstring frontEnd = GetDriverString(L"V_SENV", s.driverName, s.printerName);
  // installDir ends in a backslash, so the file name is appended directly.
  if (frontEnd.empty() && !s.installDir.empty()) frontEnd = s.installDir + L"statrun.exe";
  SetVersion(IDC_VER_FRONTEND, ReadProductVersion(frontEnd));
  SetVersion(IDC_VER_MONITOR, ReadProductVersion(s.monitorModule));

  // The library as the driver installed it: its settings by driver name.
  CLibraryFacts facts;
  const std::wstring file = GetDriverString(L"QVAPI32", s.driverName, L"");
  // An empty setting keeps the default QVAPI.DLL.
  if (!file.empty()) facts.libraryFile = file;
  facts.generation = GetLibraryGeneration(s.driverName, L"");
  facts.networkName = !GetDriverString(L"ADDNETWORK_NAME", s.driverName, L"").empty();
  facts.agentType = GetDriverDword(L"SAgentType", s.driverName, L"");
  CMachineKey info;
  if (info.Open(kLibraryInfoKey)) {
    facts.keyPresent = true;
    facts.baseVersion = info.ReadString(L"QVAPIVersion");
    if (facts.baseVersion.empty()) facts.baseVersion = info.ReadString(L"Version");
    facts.version2 = info.ReadString(L"QVAPI2Version");
    facts.version4 = info.ReadString(L"QVAPI4Version");
  }
  const CLibraryVersion library = ComposeLibraryVersion(facts);
  ShowItem(IDC_VER_LIBRARY, library.shown);
  ShowItem(IDC_VER_LIBRARY_LABEL, library.shown);
  if (library.shown) SetVersion(IDC_VER_LIBRARY, library.text);

  // The receiver line depends on the file name alone, not on the generation.
  const bool receiver = SameNameNoCase(facts.libraryFile, L"QVAPI3.DLL");
  if (receiver) SetVersion(IDC_VER_RECEIVER, ReadProductVersion(GetDriverString(L"V_SRCV", s.driverName, L"")));
  ShowItem(IDC_VER_RECEIVER, receiver);
  ShowItem(IDC_VER_RECEIVER_LABEL, receiver);

  // Only a library of a later generation that cannot report its
  // environment gets the notes.
  bool notes = false;
  if (!SameNameNoCase(facts.libraryFile, L"QVAPI.DLL")) {
    CScopedModule library(LoadModuleSafely(facts.libraryFile));
    // A library that fails to load gives no notes; the module is freed at the end of the block.
    notes = library && GetProcAddress(library.Get(), "QvGetEnvInfo") == nullptr;
  }
  ShowItem(IDC_VER_NOTE1, notes);
  ShowItem(IDC_VER_NOTE2, notes);
  trace.Write(L"Library : %ls, generation %lu\n", facts.libraryFile.c_str(), facts.generation);
  ShowWindow(Hwnd(), SW_SHOW);
  return TRUE;
}

INT_PTR CVersionDlg::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Closing and OK both end the loop with IDOK.
  if (message == WM_CLOSE || (message == WM_COMMAND && LOWORD(wParam) == IDOK)) {
    EndLoop(IDOK);
    return TRUE;
  }
  return CDialogBase::DialogProc(message, wParam, lParam);
}

// The version information dialog of the status window (template 104):
// "Ver. " and the version of the printer driver, the status program, this
// library, the bidirectional library and its network receiver, from the
// driver's settings, the model data file and the files' version resources.
// Opened from the status window's system menu; runs its own loop on the
// window's thread and ends on OK or closing.
//
//   CVersionDlg dialog(statusWindow, BaseInfo().m_hResourceInstance, CVersionSources::FromRecord());
//   dialog.DoModal();
#pragma once
#include <windows.h>

#include <string>

#include "core/statuswindow/dialogbase.h"

// Where each version comes from.
struct CVersionSources {
  std::wstring printerName;
  std::wstring driverName;
  std::wstring modelId;
  std::wstring modelDataFile;
  std::wstring installDir;   // with a trailing backslash; may be empty
  std::wstring monitorModule;  // this library's own file

  // The printer information record's printer and this module.
  static CVersionSources FromRecord();
};

// The "ProductVersion" text of a file's version resource under its first
// translation, at most 259 characters; empty when there is none.
std::wstring ReadProductVersion(const std::wstring& path);

// What control 292 shows for the library (see ComposeLibraryVersion), and
// whether the controls of the library line show at all.
struct CLibraryVersion {
  bool shown = false;
  std::wstring text;  // empty: the control keeps its text
};
// The library file named by QVAPI32, its generation, whether the driver
// names a network set-up (ADDNETWORK_NAME), its shared-printer agent type,
// and the versions "QVAPIVersion" / "Version", "QVAPI2Version",
// "QVAPI4Version" of the library information key (keyPresent false when
// that key is missing).
struct CLibraryFacts {
  std::wstring libraryFile = L"QVAPI.DLL";
  DWORD generation = 0;
  bool networkName = false;
  DWORD agentType = 0;
  bool keyPresent = false;
  std::wstring baseVersion;
  std::wstring version2;
  std::wstring version4;
};
CLibraryVersion ComposeLibraryVersion(const CLibraryFacts& facts);

class CVersionDlg : public CDialogBase {
 public:
  CVersionDlg(HWND owner, HINSTANCE resources, CVersionSources sources);

 protected:
  BOOL OnInitDialog() override;
  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void SetVersion(int id, const std::wstring& version);
  void ShowItem(int id, bool show);

  CVersionSources m_sources;
};

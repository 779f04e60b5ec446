// The sample driver's printing preferences: one property sheet page
// (orientation, paper size, colour) that the spooler's document properties
// prompt shows. The page starts from the caller's settings merged over the
// driver's defaults; OK writes them into the caller's output buffer and
// reports CPSUI_OK through the sheet.
//
// Every call appends a line to the file SXDRV_CALLS names:
//
//   DrvDocumentPropertySheets INIT "Sample Inkjet Local" mode=0xE
//   DrvDocumentPropertySheets GET_INFO_HEADER
//   page apply orientation=2 paper=1 color=2
//   DrvDocumentPropertySheets SET_RESULT 1
//   DrvDocumentPropertySheets DESTROY
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <cstdio>
#include <memory>
#include <string>

#include "../common/kitjournal.h"
#include "sxdrv.h"

namespace {

// Appends the line feed itself, so callers pass bare text; nothing is written unless SXDRV_CALLS
// names a file, and the named lock keeps lines from several processes whole.
void LogCall(const std::string& line) {
  kitjournal::AppendLine(L"SXDRV_CALLS", L"Local\\SampleDriverCallLog", line + "\n");
}

// Only the default branch of DocumentSheetCall uses this, so in practice it yields GET_ICON or
// OTHER; the other names exist for completeness.
const char* ReasonName(WORD reason) {
  switch (reason) {
    case PROPSHEETUI_REASON_INIT: return "INIT";
    case PROPSHEETUI_REASON_GET_INFO_HEADER: return "GET_INFO_HEADER";
    case PROPSHEETUI_REASON_DESTROY: return "DESTROY";
    case PROPSHEETUI_REASON_SET_RESULT: return "SET_RESULT";
    case PROPSHEETUI_REASON_GET_ICON: return "GET_ICON";
    default: return "OTHER";
  }
}

// What one sheet works on, from INIT to DESTROY.
struct SheetState {
  // Borrowed from INIT's lParamInit and written through on PSN_APPLY, so the caller's header is
  // used after InitSheet returns.
  DocumentPropertyHeader* header = nullptr;
  // The driver's defaults with the caller's input merged over them at INIT, then overwritten by
  // TakeSettings on apply.
  DEVMODEW devmode{};
  // Handle and callback that PageProc needs to report CPSUI_OK for its page.
  HANDLE comPropSheet = nullptr;
  PFNCOMPROPSHEET comPropSheetFn = nullptr;
  HANDLE page = nullptr;  // the page's handle in the sheet
};

// Paper names are added in kPapers order, so combo index i stands for kPapers[i], which
// TakeSettings relies on; a paper size matching no entry leaves nothing selected.
void ShowSettings(HWND page, const DEVMODEW& dm) {
  CheckRadioButton(page, IDC_SXDRV_PORTRAIT, IDC_SXDRV_LANDSCAPE,
                   dm.dmOrientation == DMORIENT_LANDSCAPE ? IDC_SXDRV_LANDSCAPE : IDC_SXDRV_PORTRAIT);
  CheckRadioButton(page, IDC_SXDRV_COLOR, IDC_SXDRV_MONO, dm.dmColor == DMCOLOR_MONOCHROME ? IDC_SXDRV_MONO : IDC_SXDRV_COLOR);
  HWND combo = GetDlgItem(page, IDC_SXDRV_PAPER);
  for (size_t i = 0; i < sizeof kPapers / sizeof kPapers[0]; ++i) {
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kPapers[i].name));
    if (kPapers[i].id == dm.dmPaperSize) SendMessageW(combo, CB_SETCURSEL, i, 0);
  }
}

// An unchecked landscape or mono button falls back to portrait or colour; with no combo selection
// (CB_ERR, -1) the paper size stays as it was, and index 1 gives DMPAPER_LETTER.
void TakeSettings(HWND page, DEVMODEW& dm) {
  dm.dmOrientation = IsDlgButtonChecked(page, IDC_SXDRV_LANDSCAPE) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  dm.dmColor = IsDlgButtonChecked(page, IDC_SXDRV_MONO) ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
  const LRESULT paper = SendMessageW(GetDlgItem(page, IDC_SXDRV_PAPER), CB_GETCURSEL, 0, 0);
  if (paper >= 0 && static_cast<size_t>(paper) < sizeof kPapers / sizeof kPapers[0]) dm.dmPaperSize = kPapers[paper].id;
}

INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
  // DWLP_USER is null until WM_INITDIALOG stores the state, so earlier messages see a null state.
  auto* state = reinterpret_cast<SheetState*>(GetWindowLongPtrW(page, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      // For a property page, WM_INITDIALOG's lParam is the PROPSHEETPAGEW, whose lParam InitSheet
      // set to the SheetState.
      state = reinterpret_cast<SheetState*>(reinterpret_cast<PROPSHEETPAGEW*>(lParam)->lParam);
      SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
      ShowSettings(page, state->devmode);
      return TRUE;
    }
    case WM_NOTIFY:
      // Only PSN_APPLY is handled; every other notification returns FALSE.
      if (state != nullptr && reinterpret_cast<NMHDR*>(lParam)->code == PSN_APPLY) {
        TakeSettings(page, state->devmode);
        DocumentPropertyHeader* header = state->header;
        // A size of 0: the caller did not say (its buffer has the size reported).
        if ((header->fMode & DM_OUT_BUFFER) && header->pdmOut != nullptr &&
            (header->cbOut == 0 || header->cbOut >= sizeof(DEVMODEW)))
          *header->pdmOut = state->devmode;
        char line[128];
        snprintf(line, sizeof line, "page apply orientation=%d paper=%d color=%d", state->devmode.dmOrientation,
                 state->devmode.dmPaperSize, state->devmode.dmColor);
        LogCall(line);
        // Tells the common property sheet this page ended with CPSUI_OK; without an apply, Result
        // stays the CPSUI_CANCEL set at INIT.
        state->comPropSheetFn(state->comPropSheet, CPSFUNC_SET_RESULT, reinterpret_cast<LPARAM>(state->page),
                              CPSUI_OK);
        // PSNRET_NOERROR accepts the apply so the sheet may close.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// On a bad header or a failed page add, returns -1 and the unique_ptr frees the state; on success,
// ownership moves into info->UserData until DESTROY.
LONG InitSheet(PROPSHEETUI_INFO* info) {
  auto* header = reinterpret_cast<DocumentPropertyHeader*>(info->lParamInit);
  if (header == nullptr || header->cbSize < sizeof(DocumentPropertyHeader)) return -1;
  char mode[32];
  // The text opens with a closing quote so the journal line reads INIT "printer" mode=0xE.
  snprintf(mode, sizeof mode, "\" mode=0x%lX", static_cast<unsigned long>(header->fMode));
  LogCall("DrvDocumentPropertySheets INIT \"" + kitjournal::Utf8(header->pszPrinterName ? header->pszPrinterName : L"") +
          mode);
  auto state = std::make_unique<SheetState>();
  state->header = header;
  state->comPropSheet = info->hComPropSheet;
  state->comPropSheetFn = info->pfnComPropSheet;
  DefaultDevMode(header->pszPrinterName, &state->devmode);
  if ((header->fMode & DM_IN_BUFFER) && header->pdmIn != nullptr) MergeDevMode(header->pdmIn, &state->devmode);

  PROPSHEETPAGEW page{};
  page.dwSize = sizeof page;
  page.hInstance = g_hInstance;
  page.pszTemplate = MAKEINTRESOURCEW(IDD_SXDRV_PAGE);
  page.pfnDlgProc = PageProc;
  page.lParam = reinterpret_cast<LPARAM>(state.get());
  const LONG_PTR added =
      info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&page), 0);
  // A positive result is the page's handle in the sheet.
  if (added <= 0) return -1;
  state->page = reinterpret_cast<HANDLE>(added);
  info->UserData = reinterpret_cast<ULONG_PTR>(state.release());
  info->Result = CPSUI_CANCEL;
  return 1;
}

}  // namespace

// Returns 1 for each handled reason and -1 for any other.
LONG DocumentSheetCall(PROPSHEETUI_INFO* info, LPARAM lParam) {
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      return InitSheet(info);
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      LogCall("DrvDocumentPropertySheets GET_INFO_HEADER");
      // For this reason lParam points at the header that titles the sheet.
      auto* infoHeader = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
      infoHeader->Flags = 0;
      infoHeader->pTitle = const_cast<LPWSTR>(L"Printing Preferences");
      infoHeader->hInst = g_hInstance;
      infoHeader->IconID = IDI_CPSUI_PRINTER;
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      auto* result = reinterpret_cast<SETRESULT_INFO*>(lParam);
      // The caller's result goes into info->Result, e.g. SET_RESULT 1 after OK.
      LogCall("DrvDocumentPropertySheets SET_RESULT " + std::to_string(static_cast<long long>(result->Result)));
      info->Result = result->Result;
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      LogCall("DrvDocumentPropertySheets DESTROY");
      // Frees the state InitSheet created; zeroing UserData makes a repeated DESTROY delete a null
      // pointer.
      delete reinterpret_cast<SheetState*>(info->UserData);
      info->UserData = 0;
      return 1;
    default:
      // Unhandled reasons such as GET_ICON are logged and refused.
      LogCall(std::string("DrvDocumentPropertySheets ") + ReasonName(info->Reason));
      return -1;
  }
}

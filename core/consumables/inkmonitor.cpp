/*
 * Decides for each ink whether the status record calls for an ink monitor pop-up, and starts the
 * program that shows it. PopupInkMonitor first checks that the per-user monitoring key exists and
 * is not disabled. It then brings each ink position's registry values (colour letters, last level,
 * level shown) in line with the record. Finally it asks InkMonitorExec for an end pop-up on each
 * empty ink under the ink error, and for a low pop-up on each low warning. InkMonitorExec gives up
 * while the program's mutex exists or IsInkPopupAllowed refuses; otherwise it writes a parameter
 * file, starts the program and records the level shown. That record keeps a level from popping up
 * again until a fuller or different cartridge resets it.
 */
#include "core/consumables/inkmonitor.h"

#include <algorithm>

#include "core/consumables/icjpkey.h"
#include "foundation/cmdcatalogue.h"
#include "foundation/cmdfile.h"
#include "foundation/cmdstart.h"
#include "foundation/datreader.h"
#include "foundation/diaglog.h"
#include "foundation/objectname.h"
#include "foundation/scopedwin.h"
#include "foundation/settings.h"

namespace {

constexpr wchar_t kInkMonitorSetting[] = L"INKMONITOR_NAME";

// The status record holds ten ink slots.
constexpr DWORD kMaxInks = static_cast<DWORD>(kStatusInkSlots);
// The printer's ink error, classified by the ink states.
constexpr uint8_t kInkErrorCode = 5;
// Warnings 0x10 to 0x19: ink i (0 to 9) runs low.
constexpr uint8_t kFirstInkLowWarning = 0x10;

// Only these four ink identifiers are known. Any other identifier stops the whole tick in
// PopupInkMonitor.
struct ColourRow {
  uint16_t inkId;
  const wchar_t* letters;
};
constexpr ColourRow kInkColourLetters[] = {{1, L"BK"}, {3, L"C"}, {4, L"M"}, {5, L"Y"}};

// A level the printer reports as a percentage; the special values (not
// available, replace, check, not genuine) are no level.
bool IsLevel(uint8_t remaining) { return remaining <= 100; }

}  // namespace

const wchar_t* InkColourLetters(uint16_t inkId) {
  for (const ColourRow& row : kInkColourLetters) {
    if (row.inkId == inkId) return row.letters;
  }
  return nullptr;
}

// This must give exactly the name the program creates its mutex under, or InkMonitorExec will
// never see a pop-up as on screen.
std::wstring InkInstanceName(const std::wstring& printerName, const std::wstring& inkNumber) {
  return KernelObjectName(nullptr, printerName) + inkNumber;
}

void PopupInkMonitor(const CInkMonitorTarget& target, const StatusBuff* record) {
  CTraceScope trace(L"CInkMonitor::PopupInkMonitor");
  if (target.driverName.empty()) {
    trace.Write(L"Driver Name don't find\n");
    return;
  }
  // If PrepareIcJpUserKey fails, the tick ends before the record is looked at.
  if (!PrepareIcJpUserKey(target.monitorKey.c_str(), target.driverName.c_str())) return;
  {
    CRegistryKey user;
    if (!user.Open(HKEY_CURRENT_USER, IcJpUserKey(target.monitorKey.c_str()).c_str())) {
      trace.Write(L"Open error : HKCU IC_JP\n");
      return;
    }
    // A Disable value of 1 turns off the whole policy for this user. The user key closes at the
    // end of the block, before any per-ink key is created.
    if (user.ReadDword(kIcJpDisable, 0) == 1) return;
  }
  if (record == nullptr) {
    trace.Write(L"Don't Get Status\n");
    return;
  }
  const StatusBuff status = *record;
  // Clamps to the record's slots so that a model count above ten never reads past inkIds or
  // inkRemaining. A count of 0 does nothing.
  const DWORD inks = std::min(target.inkColorCount, kMaxInks);

  for (DWORD i = 0; i < inks; ++i) {
    const wchar_t* letters = InkColourLetters(status.inkIds[i]);
    // An unknown identifier returns at once: later positions are not updated, and no pop-up starts
    // for any ink in this tick.
    if (letters == nullptr) {
      trace.Write(L"Unknown ink %u : 0x%X\n", static_cast<unsigned>(i), status.inkIds[i]);
      return;
    }
    CRegistryKey ink;
    const std::wstring inkKey = IcJpInkKey(target.monitorKey.c_str(), IcJpInkNumber(static_cast<int>(i)).c_str());
    if (!ink.Create(HKEY_CURRENT_USER, inkKey.c_str())) {
      trace.Write(L"Open error : %s\n", inkKey.c_str());
      // A key that cannot be created skips only this position.
      continue;
    }
    // A missing colour value reads as empty, so the first tick for a position always takes this
    // branch and resets its values.
    if (ink.ReadString(kIcJpColor, std::wstring(), 64) != letters) {
      // Another colour in this position: a new cartridge, nothing shown yet.
      ink.WriteDword(kIcJpPopup, kIcJpPopupNone);
      ink.WriteDword(kIcJpInkRemain, 100);
      ink.WriteDword(kIcJpIsPopup, 0);
      ink.WriteString(kIcJpColor, letters);
    }
    const uint8_t remaining = status.inkRemaining[i];
    // Values above 100 leave the stored level untouched. For example, stored 20 and now 85 resets
    // Popup to none and stores 85, so low and end pop-ups can show again.
    if (IsLevel(remaining)) {
      // A fuller cartridge than last time re-arms the pop-ups.
      if (ink.ReadDword(kIcJpInkRemain, 0) < remaining) ink.WriteDword(kIcJpPopup, kIcJpPopupNone);
      ink.WriteDword(kIcJpInkRemain, remaining);
    }
  }
  trace.Write(L"InkStatus Write Registry Complete\n");

  // End pop-ups start only under error code 5 and only for an ink whose level is exactly 0.
  if (status.errorCode == kInkErrorCode) {
    for (DWORD i = 0; i < inks; ++i) {
      if (status.inkRemaining[i] == 0) CInkMonitor::InkMonitorExec(target, kInkPopupEnd, static_cast<int>(i));
    }
  }
  // Example: warning 0x12 with four inks starts the low pop-up of ink 2. Warnings for positions at
  // or beyond the ink count are ignored.
  const size_t warnings = std::min<size_t>(status.warningCount, kStatusWarnings);
  for (size_t w = 0; w < warnings; ++w) {
    for (DWORD i = 0; i < inks; ++i) {
      if (status.warnings[w] == kFirstInkLowWarning + i)
        CInkMonitor::InkMonitorExec(target, kInkPopupLow, static_cast<int>(i));
    }
  }
}

// Refuses when the printer name is empty, when the position key cannot be opened for reading, or
// when IsPopup is nonzero. Low is allowed only while the stored Popup value is below
// kIcJpPopupLow, and end only while it is below kIcJpPopupEnd. An unrecognised kind is allowed.
bool CInkMonitor::IsInkPopupAllowed(const CInkMonitorTarget& target, const wchar_t* kind, int inkIndex) {
  CTraceScope trace(L"CInkMonitor::IsInkPopupAllowed");
  if (target.printerName.empty()) return false;
  CRegistryKey ink;
  const std::wstring inkKey = IcJpInkKey(target.monitorKey.c_str(), IcJpInkNumber(inkIndex).c_str());
  if (inkKey.empty() || !ink.Open(HKEY_CURRENT_USER, inkKey.c_str(), kRegReadAccess)) return false;
  if (ink.ReadDword(kIcJpIsPopup, 0) != 0) return false;
  const std::wstring level = kind != nullptr ? kind : L"";
  if (level.empty()) return true;
  const DWORD shown = ink.ReadDword(kIcJpPopup, kIcJpPopupNone);
  if (level == kInkPopupLow) return shown < kIcJpPopupLow;
  if (level == kInkPopupEnd) return shown < kIcJpPopupEnd;
  return true;
}

// An empty ink number refuses before anything else is checked.
bool CInkMonitor::InkMonitorExec(const CInkMonitorTarget& target, const wchar_t* kind, int inkIndex) {
  CTraceScope trace(L"CInkMonitor::InkMonitorExec");
  const std::wstring number = IcJpInkNumber(inkIndex);
  if (number.empty()) return false;
  const std::wstring instance = InkInstanceName(target.printerName, number);
  {
    // If the mutex opens, the program is still showing this ink's pop-up. The handle closes at the
    // end of the block, since only the mutex's existence matters.
    CScopedHandle shown(OpenMutexW(SYNCHRONIZE, FALSE, instance.c_str()));
    if (shown) {
      trace.Write(L"Mutex Find\n");
      return false;
    }
  }
  if (!IsInkPopupAllowed(target, kind, inkIndex)) {
    trace.Write(L"PopupCheck FALSE\n");
    return false;
  }

  const std::wstring program =
      GetPrivateRegString(std::wstring(kDriverSettingsKey) + target.driverName, kInkMonitorSetting,
                          target.printerName);
  const std::wstring level = kind != nullptr ? kind : L"";
  // The parameter lines, in this order; each value must be there.
  struct Line {
    const wchar_t* option;  // up to the opening quote
    const std::wstring& value;
    const wchar_t* missing;
  };
  // The /PS line fails on a null or empty kind, so InkMonitorExec needs a kind even though
  // IsInkPopupAllowed accepts none. For example, printer P gives the line  /p"P" and a newline.
  const Line lines[] = {
      {L" /p\"", target.printerName, L"Printer Name don't find\n"},
      {L" /d\"", target.driverName, L"Driver Name don't find\n"},
      {L" /o\"", target.portName, L"Port Name don't find\n"},
      {L" /m\"", target.modelId, L"ModelID Name don't find\n"},
      {L" /PS \"", level, L"Kind don't find\n"},
      {L" /X \"", number, L"Ink Number don't find\n"},
  };
  std::wstring text = L"/PPOP\n";
  for (const Line& line : lines) {
    if (line.value.empty()) {
      trace.Write(line.missing);
      return false;
    }
    text += line.option + line.value + L"\"\n";
  }
  // This is checked after the lines, so a missing value is traced ahead of a missing program.
  if (program.empty()) {
    trace.Write(L"No ink monitor program for %s\n", target.driverName.c_str());
    return false;
  }

  // UTF-16 with its terminating zero, as the program reads it.
  CCmdFile file;
  // The size is in bytes and includes the terminating zero. For example, a text of 40 characters
  // writes 82 bytes.
  if (!file.Write(text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)))) {
    trace.Write(L"Error : parameter file not written\n");
    return false;
  }
  // The path goes separately to the system, and quoted into the command
  // line, so a blank in the folder never starts another program.
  if (!StartCmdProgram(program, CmdLineWithFile(L"\"" + program + L"\"", file.FileName()))) {
    // The file is removed only when the start fails. After Release, the object no longer deletes
    // the file.
    file.Remove();
    return false;
  }
  file.Release();  // the program deletes it

  CRegistryKey ink;
  if (ink.Create(HKEY_CURRENT_USER, IcJpInkKey(target.monitorKey.c_str(), number.c_str()).c_str())) {
    // Any kind other than "L" is recorded as end. The record is written only after a successful
    // start, so a failed start leaves the pop-up allowed.
    ink.WriteDword(kIcJpPopup, level == kInkPopupLow ? kIcJpPopupLow : kIcJpPopupEnd);
  }
  return true;
}

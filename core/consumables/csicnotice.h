// The cartridge notices: shown when the genuine-cartridge check finds a
// cartridge that is not genuine. The user answers OK (go on) or Cancel.
// Four variants (CCsicFY06WrDlg .. 4, templates 132-135) differ in their
// texts, look and buttons; all of it comes from the driver's resource
// library.
//
//   CNoticeChoice choice = ChooseNotice(dataFile);            // MKIWT and the user's nation
//   INT_PTR answer = ShowCartridgeNotice(owner, choice, flags, meter);   // IDOK, IDCANCEL or 16
//
// On the caller's (window's) thread. With a progress meter the notice is
// the meter's notify window while it is open, so a change of the print
// job's state closes it (answer 16).
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

class CProgressMeter;

// Answer of a notice closed because the job's state changed.
inline constexpr INT_PTR kNoticeJobChanged = 16;

struct CNoticeChoice {
  int32_t variant = -1;     // 1, 2, 3 for those variants; anything else the default notice
  int32_t repeatRule = -1;
  int32_t helpFlag = 0;
};

// "MKIWT" = 1 in section "CSIC" of the data file (logged "MKIWT On" / "Off").
bool IsMkiwtOn(const std::wstring& dataFile);
// With MKIWT on and a nation known: the nation's row; else the default
// notice without help.
CNoticeChoice ChooseNotice(const std::wstring& dataFile);

// Shows the variant when the resource library has its template, else the
// default notice; flags: the two cartridges' logo errors (1 failed).
INT_PTR ShowCartridgeNotice(HWND owner, const CNoticeChoice& choice, const int32_t flags[2], CProgressMeter* meter);

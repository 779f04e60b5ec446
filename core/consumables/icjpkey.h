// The ink monitor's state in the registry. The driver's installer leaves a
// template below HKEY_LOCAL_MACHINE ("Initialize", "Disable"); each user
// gets a copy as the sub-key "IC_JP" of the printer's monitoring key, with
// one sub-key per ink position ("PopupInk00", "PopupInk01", ...) that
// records the colour last seen there, its last level and which pop-up was
// shown for it.
//
//   DWORD envCheck = 1;
//   switch (CheckIniFlagIC_JP(BaseInfo().m_szDriverName, &envCheck)) {
//     case kIcJpExisted: case kIcJpCreated: ... envCheck is the user's choice
//     case kIcJpFailed:  ... no template for this driver, or no key
//   }
//
// Any thread; every call opens and closes its own keys.
#pragma once
#include <windows.h>

#include <string>

// Results of CheckIniFlagIC_JP.
inline constexpr int kIcJpExisted = 1;   // the per-user key was there
inline constexpr int kIcJpCreated = 0;   // it was created from the template now
inline constexpr int kIcJpFailed = 255;  // no template, no monitoring key, or the key could not be made

// Values of the per-user key and its per-ink sub-keys.
inline constexpr wchar_t kIcJpInitialize[] = L"Initialize";
inline constexpr wchar_t kIcJpDisable[] = L"Disable";
inline constexpr wchar_t kIcJpEnvCheck[] = L"EnvCheck";
inline constexpr wchar_t kIcJpColor[] = L"Color";
inline constexpr wchar_t kIcJpInkRemain[] = L"InkRemain";
inline constexpr wchar_t kIcJpIsPopup[] = L"IsPopup";
inline constexpr wchar_t kIcJpPopup[] = L"Popup";

// "Popup": the highest pop-up already shown for the ink.
inline constexpr DWORD kIcJpPopupNone = 0;
inline constexpr DWORD kIcJpPopupLow = 1;
inline constexpr DWORD kIcJpPopupEnd = 2;

// Key paths: the machine-wide template of a driver, the per-user key below
// a monitoring key, and the key of one ink position (two decimal digits).
// Empty when a name is missing or empty, or the ink number is not two digits.
std::wstring IcJpTemplateKey(const wchar_t* driverName);
std::wstring IcJpUserKey(const wchar_t* monitorKey);
std::wstring IcJpInkKey(const wchar_t* monitorKey, const wchar_t* inkNumber);
// The two digits of an ink index from 0 to 99 ("00" for 0); empty otherwise.
std::wstring IcJpInkNumber(int index);
// True for exactly two decimal digits.
bool IsIcJpInkNumber(const wchar_t* inkNumber);

// Makes sure the per-user key of the printer record's monitoring key
// exists. When it does: kIcJpExisted, *envCheck = its "EnvCheck" (1 when
// missing). Else it is created from the driver's template with "EnvCheck"
// 1, and when the template asks for it ("Initialize" non-zero) the state of
// every ink is cleared: kIcJpCreated, *envCheck = 1. envCheck may be null.
int CheckIniFlagIC_JP(const wchar_t* driverName, DWORD* envCheck);
// The same for a given monitoring key.
int CheckIniFlagIC_JP(const wchar_t* monitorKey, const wchar_t* driverName, DWORD* envCheck);

// What the ink monitor policy needs before a tick: the per-user key exists,
// created from the template as above but without "EnvCheck". False when
// there is no template or the key cannot be made.
bool PrepareIcJpUserKey(const wchar_t* monitorKey, const wchar_t* driverName);

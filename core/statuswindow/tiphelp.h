// Help for the status window's tips: the tip band names a help string per
// tip, whose text is a help context number of the driver's help file.
//
//   HWND help = OpenTipHelp(tip->help, dataFile, modelId, printerName);
//   // an HTML Help window, or null (WinHelp, or nothing to show)
//
// The help file: the data file value "VifHelpFile" (model section) names a
// key of section "User Mode Printer Driver Information" of the driver's
// data file as the spooler reports it; that key's value, in the driver's
// folder, is the help file. Without one, the driver's own help file.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

// Hexadecimal after a leading "0x" (digits 0-9, a-f, A-F; any other
// character, or more than eight digits, reads 0), else decimal as the C
// run time reads it (leading blanks and a sign, digits up to the first
// other character; a text without digits or beyond 32 bits reads 0).
int32_t ParseHelpContext(std::wstring_view text);

// The help file of the printer's driver that exists; empty when none does.
std::wstring FindTipHelpFile(const std::wstring& modelDataFile, const std::wstring& modelId,
                             const std::wstring& printerName);

// Opens the help file at the help string's context: ".chm" files with HTML
// Help (its window is returned), any other with WinHelp. Nothing for a
// negative context or without a help file.
HWND OpenTipHelp(const std::wstring& helpString, const std::wstring& modelDataFile, const std::wstring& modelId,
                 const std::wstring& printerName);

// The printers the spooler knows on this machine: local ones and connections
// to shared printers, information level 2.
//
//   DWORD count = 0;
//   std::vector<BYTE> list = EnumerateLocalPrinters(&count);
//   const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(list.data());
//   for (DWORD i = 0; i < count; ++i) ... printers[i].pPrinterName ...
#pragma once
#include <windows.h>

#include <vector>

// The level-2 records of the local and connected printers; empty (count 0)
// when the spooler fails or knows none.
std::vector<BYTE> EnumerateLocalPrinters(DWORD* count);

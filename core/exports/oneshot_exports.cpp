#include "core/include/monicore.h"
LONG WINAPI PrGetPrinterStatus(LPCSTR, HGLOBAL*) { return -53; }
LONG WINAPI PrGetPrinterStatus2(LPCWSTR, HGLOBAL*, BYTE*) { return -53; }
void WINAPI PrReleasePrinterStatus(HGLOBAL h) { if (h) GlobalFree(h); }

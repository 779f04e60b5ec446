/*
 * Turns the printer's logo flags, limited by the RC mask, into a pass or fail for each of the two
 * cartridges, and logs each verdict.
 */
#include "core/consumables/csicwrdlg.h"

#include "foundation/diaglog.h"

void CsicWrDlg::CheckLOGOflagErr(int32_t logoFlags, int32_t rcMask, int32_t errors[2]) {
  CTraceScope trace(L"CsicWrDlg::CheckLOGOflagErr");
  const uint32_t logo = static_cast<uint32_t>(logoFlags);
  // For example, logo 0x0100 with mask 3 gives (0x01 | 0x0100) & 3 & 3 = 1, so cartridge 0 fails
  // and cartridge 1 passes.
  const uint32_t failed = static_cast<uint32_t>(rcMask) & 3u & ((logo >> 8) | logo);
  trace.Write(L"Logo flags 0x%08X, RC mask 0x%X\n", logo, static_cast<unsigned>(rcMask));
  for (int i = 0; i < 2; ++i) {
    errors[i] = (failed >> i) & 1u;
    trace.Write(L"*** Bit %d   ink : %ls\n", i, errors[i] != 0 ? L"NG" : L"OK");
  }
}

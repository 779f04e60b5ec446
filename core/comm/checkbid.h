// Which generation of the bidirectional library a driver uses (1 to 4), and
// the machine-wide switches that depend on it.
//
//   CCheckBid bid(driverName, printerName);        // judges the generation
//   if (bid.CheckAllowMonitoring()) ...            // shared-printer monitoring on
#pragma once
#include <windows.h>

#include <string>

#include "foundation/settings.h"  // the agents' and request router's keys

class CCheckBid {
 public:
  // Judges the generation of the driver's library.
  CCheckBid(const wchar_t* driverName, const wchar_t* printerName);

  // Sets and returns the generation: QVAPI_VERSION when it is not 0 (4 and
  // above count as 4), else the file named by QVAPI32; 1 when neither says
  // more or a name is empty.
  int JudgementBiDirectionalModule(const wchar_t* driverName, const wchar_t* printerName);
  // 1 when monitoring of a shared printer is allowed for this generation.
  BOOL CheckAllowMonitoring();
  // 1 when the request router lists a QVPnn value whose data is SHARE.
  BOOL CheckRequestRouterShare();

  int GetGeneration() const { return m_nGeneration; }

 private:
  int m_nGeneration = 1;
  std::wstring m_szDriverName;
  std::wstring m_szPrinterName;
};

// Whether a request router value counts as sharing: a name of exactly five
// characters containing "QVP" with decimal digits in its 4th and 5th places,
// and text data equal to "SHARE" in any case.
bool IsRequestRouterShareValue(const wchar_t* name, const wchar_t* data);

// A printer set up for ink ordering, on a driver of its own: the tray test
// driver (tests/support/tray_driver.h) with an ink tank type, the URL library
// sxurl.dll and the cartridge type codes in its data file, and its ink order
// key (HKLM "Software\VELMO\<driver> IO_URL") with a shop link, pop-ups on
// and the given further values. Its ordering program (DepExe) is the kit's
// sxinkord.exe unless the setup names another.
//
//   stmtest::CInkOrderPrinter printer("Ink Order Policy");
//   printer.SetLinkValue(L"INK_OrderURL", L"shop.example.com/sx");
//   printer.FillRecord();                 // the printer information record
//   CInkOrder order(printer.MonitoringKey());
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "core/status/statusbuff.h"
#include "tests/support/tray_driver.h"
#include "tests/support/vprinter_fixture.h"

namespace stmtest {

struct InkOrderSetup {
  bool inkTankType = true;        // the driver does ink ordering
  bool inkOrderKey = true;        // its ink order key exists
  std::wstring orderLink = L"shop.example.com/sx/order";
  DWORD enablePopup = 1;          // the key's EnablePopup; 0xFFFFFFFF: absent
  std::wstring companion{};       // DepExe; the kit's sxinkord.exe by default
  std::string urlLibrary = "sxurl.dll";
  std::string shopLibrary{};      // SMRT_PURVEX as tray_driver.h takes it
  std::string modelLines{};       // further lines of the model section
  std::string installLines{};     // further install script lines (alias DRV)
};

class CInkOrderPrinter {
 public:
  explicit CInkOrderPrinter(const std::string& name, const InkOrderSetup& setup = InkOrderSetup());
  ~CInkOrderPrinter();

  bool Ok() const { return m_driver->Ok(); }
  const std::wstring& Printer() const { return m_driver->Printer(); }
  const std::wstring& Driver() const { return m_driver->Driver(); }
  std::wstring Port() const { return m_driver->Port(); }
  std::wstring Model() const { return m_driver->Model(); }
  std::wstring InkOrderKey() const;

  // Fills the printer information record for the printer; its monitoring
  // key path (the key is made when missing).
  std::wstring FillRecord() const;
  std::wstring MonitoringKey() const { return m_driver->MonitoringKey(); }
  // A value of the monitoring key; 0xDEADBEEF when missing.
  DWORD KeyValue(const wchar_t* name) const { return m_driver->KeyValue(name); }
  void SetKeyValue(const wchar_t* name, DWORD value) const { m_driver->SetKeyValue(name, value); }
  void DeleteKeyValue(const wchar_t* name) const;

  // Values of the driver's ink order key.
  void SetLinkValue(const wchar_t* name, const std::wstring& value) const;
  void SetLinkDword(const wchar_t* name, DWORD value) const;
  void DeleteLinkValue(const wchar_t* name) const;

 private:
  std::unique_ptr<CTrayDriver> m_driver;
  std::unique_ptr<CScopedMachineKey> m_key;
};

// A status record with these cartridge levels, ink codes 1 and 3 (then 0).
StatusBuff StatusWithLevels(std::initializer_list<uint8_t> levels);

// The ordering program's record of its starts, and the ink ordering
// program's call journal.
class ScopedInkOrderJournal : public ScopedEnvFile {
 public:
  ScopedInkOrderJournal() : ScopedEnvFile(L"SXINKORD_JOURNAL", L"sxo") {}
};

// The URL library's journal and state file.
class ScopedUrlLibrary {
 public:
  ScopedUrlLibrary();
  // Replaces the state file's text (INI).
  void SetState(const std::string& ini);
  std::vector<std::string> Calls() const { return m_journal.Lines(); }
  void ClearCalls() const { m_journal.Clear(); }

 private:
  ScopedEnvFile m_journal{L"SXURL_JOURNAL", L"sxu"};
  ScopedEnvFile m_state{L"SXURL_STATE", L"sxs"};
};

}  // namespace stmtest

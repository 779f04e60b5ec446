/*
 * Builds a tray test driver set up for ink ordering, plus the machine key that goes with it, and
 * offers registry helpers for the printer's per-user monitoring key and per-machine ink order key.
 * The constructor makes the driver first because the ink order key path is derived from its driver
 * name.
 */
#include "tests/support/inkorder_printer.h"

#include <fstream>

#include "foundation/baseinfo.h"
#include "foundation/settings.h"

namespace stmtest {

namespace {

TrayDriverSetup DriverSetup(const std::string& name, const InkOrderSetup& setup) {
  TrayDriverSetup driver;
  driver.companion = setup.companion;
  driver.shopLibrary = setup.shopLibrary;
  // The URL model line always comes first, ahead of any model lines the setup adds.
  driver.modelLines = "IOURLMDL=SX100\r\n" + setup.modelLines;
  driver.installLines = setup.installLines;
  // Without an ink tank type no registry script lines are added, so the driver does no ink
  // ordering.
  if (setup.inkTankType) {
    driver.installLines += "REGPATH=INKORD,HKEY_LOCAL_MACHINE\\Software\\VELMO\\Tesk\\Driver\\" + name +
                           "\\InkOrder\r\nREGENTER=INKORD,InkTankType,\"SXI-10\"\r\n";
  }
  driver.dataLines = "ModelNameI=SX-100 Series\r\nGoVelmoModuleI=" + setup.urlLibrary +
                     "\r\n[InkInfo]\r\nBK=SXI-10BK/SXI-11BK\r\nCL=SXI-10CL/SXI-11CL\r\n";
  return driver;
}

}  // namespace

CInkOrderPrinter::CInkOrderPrinter(const std::string& name, const InkOrderSetup& setup) {
  m_driver = std::make_unique<CTrayDriver>(name, DriverSetup(name, setup));
  // With inkOrderKey false neither the key nor any of its values is made.
  if (!setup.inkOrderKey) return;
  m_key = std::make_unique<CScopedMachineKey>(InkOrderKey());
  // An empty link or an EnablePopup of 0xFFFFFFFF leaves that value out of the key.
  if (!setup.orderLink.empty()) SetLinkValue(L"INK_OrderURL", setup.orderLink);
  if (setup.enablePopup != 0xFFFFFFFF) SetLinkDword(L"EnablePopup", setup.enablePopup);
}

CInkOrderPrinter::~CInkOrderPrinter() = default;

std::wstring CInkOrderPrinter::InkOrderKey() const { return InkOrderKeyPath(Driver()); }

std::wstring CInkOrderPrinter::FillRecord() const {
  // The last four arguments stay null; the returned path comes from the record
  // SetPrinterInformation has just filled.
  BaseInfo().SetPrinterInformation(Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str(), nullptr,
                                   nullptr, nullptr, nullptr);
  return BaseInfo().m_szMonitorKey;
}

void CInkOrderPrinter::DeleteKeyValue(const wchar_t* name) const {
  CRegistryKey key;
  // Open rather than Create: a missing monitoring key means there is nothing to delete.
  if (key.Open(HKEY_CURRENT_USER, MonitoringKey().c_str(), kRegFullAccess)) key.DeleteValue(name);
}

void CInkOrderPrinter::SetLinkValue(const wchar_t* name, const std::wstring& value) const {
  CRegistryKey key;
  // Create opens the ink order key or makes it when missing, so a link value can be written even
  // when the setup made no key.
  if (key.Create(HKEY_LOCAL_MACHINE, InkOrderKey().c_str())) key.WriteString(name, value.c_str());
}

void CInkOrderPrinter::SetLinkDword(const wchar_t* name, DWORD value) const {
  CRegistryKey key;
  if (key.Create(HKEY_LOCAL_MACHINE, InkOrderKey().c_str())) key.WriteDword(name, value);
}

void CInkOrderPrinter::DeleteLinkValue(const wchar_t* name) const {
  CRegistryKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, InkOrderKey().c_str(), kRegFullAccess)) key.DeleteValue(name);
}

StatusBuff StatusWithLevels(std::initializer_list<uint8_t> levels) {
  StatusBuff status;
  ResetStatusBuff(status);
  size_t i = 0;
  for (uint8_t level : levels) {
    // Levels beyond the slot count are dropped; e.g. {50, 20, 80} gives ink codes 1, 3, 0 and both
    // counts 3.
    if (i >= kStatusInkSlots) break;
    status.inkRemaining[i] = level;
    status.inkIds[i] = i == 0 ? 1 : i == 1 ? 3 : 0;
    ++i;
  }
  status.inkCount = static_cast<uint8_t>(i);
  status.inkIdCount = static_cast<uint8_t>(i);
  return status;
}

ScopedUrlLibrary::ScopedUrlLibrary() = default;

void ScopedUrlLibrary::SetState(const std::string& ini) {
  // Binary mode writes the INI text byte for byte, with no line-end conversion.
  std::ofstream out(m_state.Path().c_str(), std::ios::binary | std::ios::trunc);
  out << ini;
}

}  // namespace stmtest

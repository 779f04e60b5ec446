/*
 * Prepares and restores the shared printer information record returned by BaseInfo() around each
 * status object test. SetUp clears the printer, driver, port, model, model data file and utility
 * path fields, then fills in the driver, port, model and local printer; TearDown clears them again
 * and frees any resource library the test loaded. The helpers each write one field through
 * CopyToFixedText, capped at kMaxText, and SetResources publishes a loaded library's handle in the
 * record. ModelData builds the text a test writes to its own temporary model data file.
 */
#include "tests/status_object/statusobject_fixture.h"

#include <cstring>

#include "foundation/baseinfo.h"
#include "foundation/drvfiles.h"

namespace sotest {

std::string ModelData(const std::string& tssLines, int setupUtility) {
  std::string text;
  // An empty tssLines writes neither the Language nor the ENU section, so ModelData("") yields
  // only the SX-T model section.
  if (!tssLines.empty()) text += "[Language]\r\nENU=09,01\r\n[ENU]\r\nResDll=sxres.dll\r\n" + tssLines;
  text += "[SX-T]\r\nINKCOLORNUM=" + std::to_string(kModelInkColours) + "\r\nIOURLMDL=SXT\r\nSetupUtility=" + std::to_string(setupUtility) + "\r\n";
  return text;
}

void StatusObjectTest::SetUp() {
  CBaseInfo& record = BaseInfo();
  // Clearing every field first means the model data file and utility path, which are not set
  // below, start empty in every test.
  record.m_szPrinterName[0] = record.m_szDriverName[0] = record.m_szPortName[0] = L'\0';
  record.m_szModelID[0] = record.m_szModelDataFile[0] = record.m_szUtilityPath[0] = L'\0';
  CopyToFixedText(kDriver, record.m_szDriverName, kMaxText);
  CopyToFixedText(kPort, record.m_szPortName, kMaxText);
  CopyToFixedText(kModel, record.m_szModelID, kMaxText);
  UsePrinter(kLocalPrinter);
  record.m_hResourceInstance = nullptr;
}

void StatusObjectTest::TearDown() {
  CBaseInfo& record = BaseInfo();
  record.m_hResourceInstance = nullptr;
  record.m_szPrinterName[0] = record.m_szDriverName[0] = record.m_szPortName[0] = L'\0';
  record.m_szModelID[0] = record.m_szModelDataFile[0] = record.m_szUtilityPath[0] = L'\0';
  // The record stops naming the library before it is freed.
  if (m_resources != nullptr) FreeLibrary(m_resources);
  m_resources = nullptr;
}

void StatusObjectTest::UsePrinter(const wchar_t* printer) {
  CopyToFixedText(printer, BaseInfo().m_szPrinterName, kMaxText);
}

void StatusObjectTest::SetModelDataFile(const std::wstring& path) {
  CopyToFixedText(path, BaseInfo().m_szModelDataFile, kMaxText);
}

void StatusObjectTest::SetUtility(const std::wstring& fileName) {
  // An empty name leaves the utility path empty rather than pointing at the bare test folder.
  CopyToFixedText(fileName.empty() ? std::wstring() : ProgramFolder() + fileName, BaseInfo().m_szUtilityPath, kMaxText);
}

void StatusObjectTest::SetResources(const std::wstring& fileName) {
  // The previous library is freed before a new one is loaded, so repeated calls in one test hold
  // at most one library.
  if (m_resources != nullptr) FreeLibrary(m_resources);
  m_resources = fileName.empty() ? nullptr : LoadLibraryW((ProgramFolder() + fileName).c_str());
  if (!fileName.empty()) {
    ASSERT_NE(nullptr, m_resources) << "cannot load " << std::string(fileName.begin(), fileName.end());
  }
  // Status code reads resources through this handle, which is also what tests pass to
  // FindResourceW.
  BaseInfo().m_hResourceInstance = m_resources;
}

}  // namespace sotest

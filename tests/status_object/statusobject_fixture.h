// Shared set-up of the status object tests: the printer information record
// pointed at a printer of the virtual printer, a model data file of the
// test's own, and the kit's utility and resource libraries from the test's
// folder.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/status/printerstatus.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_paths.h"
#include "tests/support/vprinter_fixture.h"

namespace sotest {

// Printers of the test scenario: both offer the local status channel, the
// second one as a remote connection.
inline constexpr wchar_t kLocalPrinter[] = L"SO Local";
inline constexpr wchar_t kRemotePrinter[] = L"SO Remote";
inline constexpr wchar_t kDriver[] = L"SO Driver";
inline constexpr wchar_t kPort[] = L"USB009";
inline constexpr wchar_t kModel[] = L"SX-T";

using stmtest::ProgramFolder;

// A file with the given bytes, deleted when the object goes.
class ScopedTempFile {
 public:
  explicit ScopedTempFile(const std::string& text) : m_path(m_dir.Write(L"data.ini", text)) {}
  const std::wstring& Path() const { return m_path; }

 private:
  stmtest::ScratchDir m_dir{L"sot"};
  std::wstring m_path;
};

// Ink colours of the model SX-T: not the default of 4, so a model data file
// that is not read shows.
inline constexpr int kModelInkColours = 3;

// Model data text: language section ENU with the given TSS lines (none: no
// Language section at all), model section SX-T with INKCOLORNUM, IOURLMDL
// and SetupUtility.
std::string ModelData(const std::string& tssLines, int setupUtility = 1);

// Every test starts from a cleared printer information record naming the
// local printer, the model SX-T and no libraries, and restores it after.
class StatusObjectTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Record fields.
  static void UsePrinter(const wchar_t* printer);
  static void SetModelDataFile(const std::wstring& path);
  // Utility library of the test folder by file name ("" for none).
  static void SetUtility(const std::wstring& fileName);
  // Resource library of the test folder by file name ("" for none).
  void SetResources(const std::wstring& fileName);

  HMODULE m_resources = nullptr;
  stmtest::ScopedScenario m_scenario{
      "[SO Local]\n"
      "Channels = 0x10000005:0x0007\n"
      "[SO Remote]\n"
      "Channels = 0x10000005:0x8007\n"};
};

}  // namespace sotest

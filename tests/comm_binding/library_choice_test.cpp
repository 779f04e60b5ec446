// Which file the binding loads, from the settings of the driver named in the
// printer information record: each case installs a throw-away driver.
#include <gtest/gtest.h>

#include <string>

#include "binding_fixture.h"
#include "core/comm/qvapi.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_driver.h"
#include "tests/support/vprinter_fixture.h"

namespace {

using bindingtest::Base;

// An install directory holding copies of QVAPI.DLL and QVAPI2.DLL: a bare
// name must never be taken from here, a named file must.
class LibraryFolder {
 public:
  LibraryFolder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    m_dir = std::wstring(temp) + L"stm_binding_libdir";
    CreateDirectoryW(m_dir.c_str(), nullptr);
    for (const wchar_t* file : kFiles)
      CopyFileW((bindingtest::ProgramFolder() + file).c_str(), (m_dir + L"\\" + file).c_str(), FALSE);
  }
  ~LibraryFolder() {
    for (const wchar_t* file : kFiles) DeleteFileW((m_dir + L"\\" + file).c_str());
    RemoveDirectoryW(m_dir.c_str());
  }
  const std::wstring& Path() const { return m_dir; }

 private:
  static constexpr const wchar_t* kFiles[] = {L"QVAPI.DLL", L"QVAPI2.DLL"};
  std::wstring m_dir;
};

struct ChoiceCase {
  const char* name;
  const char* install;  // REGENTER lines; LIBDIR stands for the library folder
  const char* folder;   // where the loaded file is: "program", "libdir" or "system"
  const wchar_t* file;
  bool enabled;
};

class LibraryChoice : public bindingtest::BindingTest, public ::testing::WithParamInterface<ChoiceCase> {};

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = towlower(c);
  return text;
}

TEST_P(LibraryChoice, LoadsTheFileTheDriverNames) {
  const ChoiceCase& c = GetParam();
  LibraryFolder folder;
  std::string install = c.install;
  std::string libdir(folder.Path().begin(), folder.Path().end());
  for (size_t at; (at = install.find("LIBDIR")) != std::string::npos;) install.replace(at, 6, libdir);
  stmtest::ScopedTestDriver driver(std::string("Binding ") + c.name, install);
  ASSERT_TRUE(driver.Ok());
  SetRecord(driver.Driver(), driver.Printer());
  stmtest::ScopedScenario scenario("[Library]\nInitialize = 0\n");

  CQvApi api;
  EXPECT_EQ(c.enabled, api.IsEnabled());
  std::wstring where = std::string(c.folder) == "program"  ? bindingtest::ProgramFolder()
                       : std::string(c.folder) == "libdir" ? folder.Path() + L"\\"
                                                           : std::wstring();
  std::wstring loaded = Lower(bindingtest::ModulePath(Base().GetModule()));
  if (where.empty())
    EXPECT_EQ(Lower(c.file), loaded.substr(loaded.find_last_of(L'\\') + 1));
  else
    EXPECT_EQ(Lower(where + c.file), loaded);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, LibraryChoice,
    ::testing::Values(
        ChoiceCase{"NoSettings", "", "program", L"QVAPI.DLL", true},
        ChoiceCase{"EmptyValue", "REGENTER=DRV,\"QVAPI32\",\"\"\r\nREGENTER=DRV,\"InstallPath\",\"LIBDIR\"\r\n",
                   "program", L"QVAPI.DLL", true},
        ChoiceCase{"FromInstallDir",
                   "REGENTER=DRV,\"QVAPI32\",\"QVAPI2.DLL\"\r\nREGENTER=DRV,\"InstallPath\",\"LIBDIR\"\r\n", "libdir",
                   L"QVAPI2.DLL", true},
        ChoiceCase{"InstallDirWithBackslash",
                   "REGENTER=DRV,\"QVAPI32\",\"QVAPI.DLL\"\r\nREGENTER=DRV,\"InstallPath\",\"LIBDIR\\\"\r\n", "libdir",
                   L"QVAPI.DLL", true},
        ChoiceCase{"NoInstallDir", "REGENTER=DRV,\"QVAPI32\",\"QVAPI3.DLL\"\r\n", "program", L"QVAPI3.DLL", true},
        ChoiceCase{"InstallDirMissing",
                   "REGENTER=DRV,\"QVAPI32\",\"QVAPI3.DLL\"\r\n"
                   "REGENTER=DRV,\"InstallPath\",\"C:\\no\\such\\folder\"\r\n",
                   "program", L"QVAPI3.DLL", true},
        // A named file the install directory lacks: the bare default, not the bare named file.
        ChoiceCase{"FileNotInInstallDir",
                   "REGENTER=DRV,\"QVAPI32\",\"QVAPI4.DLL\"\r\nREGENTER=DRV,\"InstallPath\",\"LIBDIR\"\r\n",
                   "program", L"QVAPI.DLL", true},
        ChoiceCase{"NotTheLibrary", "REGENTER=DRV,\"QVAPI32\",\"version.dll\"\r\n", "system", L"version.dll",
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// A library file planted in the current directory under the name the driver
// gives is never loaded: a bare name comes from the program's and the
// system's folders only.
using PlantedLibrary = bindingtest::BindingTest;

TEST_F(PlantedLibrary, InTheCurrentDirectoryItIsNeverLoaded) {
  stmtest::ScratchDir planted(L"plant");
  ASSERT_TRUE(CopyFileW((bindingtest::ProgramFolder() + L"QVAPI.DLL").c_str(), planted.File(L"QVPLANT.DLL").c_str(),
                        FALSE));
  stmtest::ScopedCurrentFolder inPlanted(planted.Path());
  stmtest::ScopedTestDriver driver("Binding Planted", "REGENTER=DRV,\"QVAPI32\",\"QVPLANT.DLL\"\r\n");
  ASSERT_TRUE(driver.Ok());
  SetRecord(driver.Driver(), driver.Printer());
  stmtest::ScopedScenario scenario("[Library]\nInitialize = 0\n");

  CQvApi api;
  EXPECT_TRUE(api.IsEnabled());
  EXPECT_EQ(nullptr, GetModuleHandleW(L"QVPLANT.DLL"));
  EXPECT_EQ(Lower(bindingtest::ProgramFolder() + L"QVAPI.DLL"), Lower(bindingtest::ModulePath(Base().GetModule())))
      << "the default library of the program's folder instead";
}

}  // namespace

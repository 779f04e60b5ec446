// Program starts: the sender writes a command file and starts the receiver;
// the receiver reads and deletes it.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "foundation/cmdcatalogue.h"
#include "foundation/cmdstart.h"
#include "tests/foundation_cmdline/cmdtest_util.h"
#include "tests/support/test_paths.h"

namespace {

// Reads the report as UTF-16LE and keeps each line with an '=' as key and value, splitting at the
// first '='. A trailing odd byte is dropped, a last line without a line feed is skipped, and a
// missing file gives an empty map.
std::map<std::wstring, std::wstring> ReadReport(const std::wstring& path) {
  std::string bytes = stmtest::ReadFileBytes(path).value_or("");
  std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
  if (!text.empty()) memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
  std::map<std::wstring, std::wstring> report;
  size_t start = 0;
  for (size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1) {
    std::wstring line = text.substr(start, end - start);
    size_t equals = line.find(L'=');
    if (equals != std::wstring::npos) report[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return report;
}

class ProgramStart : public ::testing::Test {
 protected:
  void SetUp() override {
    report = temp.Path() + L"report.txt";
    SetEnvironmentVariableW(L"CMDLINE_RECEIVER_OUT", report.c_str());
    // The receiver in a folder with a blank, and a decoy where a search that
    // cuts the unquoted path at its blank would look first.
    folder = temp.Path() + L"my programs\\";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    receiver = folder + L"receiver.exe";
    const std::wstring built = stmtest::ProgramFolder() + L"cmdline_receiver.exe";
    ASSERT_TRUE(CopyFileW(built.c_str(), receiver.c_str(), FALSE));
    // If the start cut the unquoted path "…\my programs\receiver.exe" at its blank, "…\my" plus
    // ".exe" would run this copy instead. The module line in the report would then not match.
    decoy = temp.Path() + L"my.exe";
    ASSERT_TRUE(CopyFileW(built.c_str(), decoy.c_str(), FALSE));
  }
  // The receiver and its folder go here, before temp is destroyed. The decoy is removed together
  // with the scratch folder.
  void TearDown() override {
    SetEnvironmentVariableW(L"CMDLINE_RECEIVER_OUT", nullptr);
    DeleteFileW(receiver.c_str());
    RemoveDirectoryW(folder.c_str());
  }

  cmdtest::ScopedTempFolder temp;
  std::wstring report, folder, receiver, decoy;
};

TEST_F(ProgramStart, ReceiverGetsTheCommandFileAndDeletesIt) {
  const std::wstring printer = L"Pr \"1\" a/b";
  std::wstring file;
  HANDLE process = nullptr;
  // StartWithCmdFile writes the text to a command file, starts the receiver with it, and hands
  // back the file's path and the process. The 30-second wait lets the receiver finish its report.
  ASSERT_EQ(1, StartWithCmdFile(receiver, CmdTextTrayStatus(printer, L"PORTS_NONE", L"SX-100"), &file, &process));
  ASSERT_NE(nullptr, process);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, 30000));
  CloseHandle(process);

  auto got = ReadReport(report);
  EXPECT_EQ(receiver, got[L"module"]) << "the program named, not a search result";
  EXPECT_EQ(L"1", got[L"result"]);
  EXPECT_EQ(printer, got[L"printer"]);
  EXPECT_EQ(L"PORTS_NONE", got[L"port"]);
  EXPECT_EQ(L"SX-100", got[L"model"]);
  EXPECT_EQ(file, got[L"cmdfile"]);
  EXPECT_FALSE(stmtest::FileExists(file)) << "the receiver deletes the command file";
}

TEST_F(ProgramStart, FailedStartDeletesTheCommandFile) {
  std::wstring file = L"unchanged";
  // The start fails, so the call returns 0 and file keeps its old text. Only the decoy remains
  // among the temporary folder's files: no command file and no report.
  EXPECT_EQ(0, StartWithCmdFile(folder + L"missing.exe", L"/P \"x\"", &file));
  EXPECT_EQ(L"unchanged", file);
  EXPECT_EQ((std::vector<std::wstring>{L"my.exe"}), stmtest::FilesIn(temp.Path()));
}

TEST_F(ProgramStart, CommandLineTextIsPassedAsBuilt) {
  HANDLE process = nullptr;
  // The built line begins with the receiver's path unquoted, blank and all. The module check still
  // expects the program that was named.
  ASSERT_TRUE(StartCmdProgram(receiver, CmdLineSameDriverInkOrder(receiver, false, L"MENU", L"Sample Inkjet X",
                                                                  L"PORTS_NONE", L"Drv", L"SX-1"),
                              &process));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, 30000));
  CloseHandle(process);
  auto got = ReadReport(report);
  EXPECT_EQ(receiver, got[L"module"]);
  EXPECT_EQ(L"Sample Inkjet X", got[L"printer"]);
  EXPECT_EQ(L"PORTS_NONE", got[L"port"]);
  EXPECT_EQ(L"SX-1", got[L"model"]);
}

}  // namespace

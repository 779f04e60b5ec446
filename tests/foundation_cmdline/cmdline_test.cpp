// The parser with command files on disk and the spooler of the Wine prefix
// (sample printers installed by the kit), and the command file writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>
#include <winspool.h>

#include "foundation/cmdline.h"
#include "tests/foundation_cmdline/cmdtest_util.h"

namespace {

using stmtest::FileExists;
using stmtest::FilesIn;

// This is the sample printer the kit installs in the Wine prefix. The spooler tests below depend
// on it.
const wchar_t kLocal[] = L"Sample Inkjet Local";

// The options are set here in one order, but the file lists them in its own fixed order: P, D, O,
// M, R, HWND, SPL, T. m_IconFrom is not written to the file at all.
TEST(WriteCmdFile, WritesOneLinePerOptionSetInItsOrder) {
  cmdtest::ScopedTempFolder temp;
  CCmdLineInfo info;
  info.m_fSpool = 1;
  info.m_fRemove = 1;
  info.m_hWndCaller = 4660;
  info.m_szDriverName = L"Sample Inkjet Driver";
  info.m_szT = L"AUTO20";
  info.m_IconFrom = 1;  // travels on the Run entry's command line, never in the file
  ASSERT_EQ(1, info.WriteCmdFile(L"Sample Inkjet Local", L"PORTS_LOCAL", L"SX-100"));

  // m_szTempDir keeps the trailing backslash, and m_szOutFile is only the bare name, which matches
  // what FilesIn lists.
  EXPECT_EQ(temp.Path(), info.m_szTempDir);
  ASSERT_EQ(std::vector<std::wstring>{info.m_szOutFile}, FilesIn(temp.Path()));
  EXPECT_EQ(stmtest::Utf16Bytes(L"/P \"Sample Inkjet Local\"\n/D \"Sample Inkjet Driver\"\n/O \"PORTS_LOCAL\"\n"
                             L"/M \"SX-100\"\n/R\n/HWND \"4660\"\n/SPL\n/T \"AUTO20\"\n"),
            stmtest::ReadFileBytes(temp.Path() + info.m_szOutFile));
}

// The name has 11 characters, including a quote and a line feed. It is written in the length form
// "/P11", while the plain port and model keep the short "/O" and "/M".
TEST(WriteCmdFile, NameWithQuoteAndLineFeedReadsBackUnchanged) {
  cmdtest::ScopedTempFolder temp;
  const std::wstring odd = L"Pr \"1\"\n a/b";
  CCmdLineInfo writer;
  ASSERT_EQ(1, writer.WriteCmdFile(odd.c_str(), L"PORTS_LOCAL", L"SX-100"));
  EXPECT_EQ(stmtest::Utf16Bytes(L"/P11 \"Pr \"1\"\n a/b\"\n/O \"PORTS_LOCAL\"\n/M \"SX-100\"\n"),
            stmtest::ReadFileBytes(temp.Path() + writer.m_szOutFile));

  // The reader gets only the bare name after "/FU", finds the file in the temporary folder, and
  // must restore the name exactly.
  CCmdLineInfo reader((L"/FU \"" + writer.m_szOutFile + L"\"").c_str());
  EXPECT_EQ(1, reader.ParseCommandLine());
  EXPECT_EQ(odd, reader.m_szPrinterName);
  EXPECT_EQ(L"PORTS_LOCAL", reader.m_szPortName);
}

TEST(WriteCmdFile, ValueTooLongFailsWithoutFile) {
  cmdtest::ScopedTempFolder temp;
  CCmdLineInfo info;
  // A 259-character value still writes a file, and that file stays, so the count after the loop is
  // still 1.
  EXPECT_EQ(1, info.WriteCmdFile(std::wstring(259, L'p').c_str(), L"", L""));
  EXPECT_EQ(1u, FilesIn(temp.Path()).size());
  // 260 characters could not be read back; a line of more than 275 fails the write.
  for (size_t length : {260, 300}) {
    CCmdLineInfo tooLong;
    // Models of 260 and 300 characters make WriteCmdFile return 0. No name is kept and no further
    // file appears.
    EXPECT_EQ(0, tooLong.WriteCmdFile(L"Sample", L"PORTS_LOCAL", std::wstring(length, L'm').c_str()));
    EXPECT_TRUE(tooLong.m_szOutFile.empty());
  }
  EXPECT_EQ(1u, FilesIn(temp.Path()).size());
}

TEST(ParseCommandLine, ReadsARelativeCommandFileAndDeletesIt) {
  cmdtest::ScopedTempFolder temp;
  cmdtest::ScopedTempFolder current;  // the current folder, without the file
  cmdtest::ScopedCurrentFolder inCurrent(current.Path());
  // The second ScopedTempFolder pointed TMP at the current folder when it was built. This line
  // points TMP back at the folder that holds the file.
  SetEnvironmentVariableW(L"TMP", temp.Path().c_str());
  cmdtest::WriteText(temp.Path() + L"V_SA1.tmp", L"/P \"from file\"\n/R\n");

  // The file's options override the command line's; the others stay.
  CCmdLineInfo info(L"traylet.exe /P \"from command line\" /M \"SX-9\" /FU \"V_SA1.tmp\"");
  EXPECT_EQ(1, info.ParseCommandLine());
  EXPECT_EQ(L"from file", info.m_szPrinterName);
  EXPECT_EQ(L"SX-9", info.m_szModelID);
  EXPECT_EQ(1, info.m_fRemove);
  EXPECT_EQ(L"V_SA1.tmp", info.m_szCmdFile);
  EXPECT_EQ(temp.Path(), info.m_szTempDir);
  EXPECT_EQ(L"/P \"from file\"\n/R\n", info.m_szCmdLine);
  // The name matches the command file pattern, so the file is deleted after it is read.
  EXPECT_FALSE(FileExists(temp.Path() + L"V_SA1.tmp"));
}

// Here temp is built last, so TMP already points at it. A same-named file exists in both folders;
// the current folder's copy is read and deleted, and the temporary copy stays.
TEST(ParseCommandLine, CurrentFolderComesBeforeTheTemporaryFolder) {
  cmdtest::ScopedTempFolder current;
  cmdtest::ScopedTempFolder temp;
  cmdtest::ScopedCurrentFolder inCurrent(current.Path());
  cmdtest::WriteText(current.Path() + L"V_SB2.tmp", L"/P \"current\"");
  cmdtest::WriteText(temp.Path() + L"V_SB2.tmp", L"/P \"temporary\"");

  CCmdLineInfo info(L"/FU \"V_SB2.tmp\"");
  EXPECT_EQ(1, info.ParseCommandLine());
  EXPECT_EQ(L"current", info.m_szPrinterName);
  EXPECT_FALSE(FileExists(current.Path() + L"V_SB2.tmp"));
  EXPECT_TRUE(FileExists(temp.Path() + L"V_SB2.tmp"));
}

TEST(ParseCommandLine, RunEntryKeepsItsCommandFile) {
  cmdtest::ScopedTempFolder temp;
  const std::wstring path = temp.Path() + L"V_SC3.tmp";
  // The file is rewritten on each pass. With either "/EF" value it is read but kept.
  for (const wchar_t* origin : {L"HKCU", L"HKLM"}) {
    cmdtest::WriteText(path, L"/P \"x\"");
    CCmdLineInfo info((L"/FU \"" + path + L"\" /EF \"" + origin + L"\"").c_str());
    EXPECT_EQ(1, info.ParseCommandLine());
    EXPECT_EQ(L"x", info.m_szPrinterName);
    EXPECT_TRUE(FileExists(path)) << origin;
  }
}

TEST(ParseCommandLine, DeletesOnlyFilesNamedLikeCommandFiles) {
  cmdtest::ScopedTempFolder temp;
  const std::wstring notes = temp.Path() + L"notes.txt";
  cmdtest::WriteText(notes, L"/P \"x\"");
  CCmdLineInfo info((L"/FU \"" + notes + L"\"").c_str());
  EXPECT_EQ(1, info.ParseCommandLine());
  EXPECT_EQ(L"x", info.m_szPrinterName);
  EXPECT_TRUE(FileExists(notes));
  EXPECT_EQ(0, info.DeleteCmdFile(notes.c_str()));
  EXPECT_TRUE(FileExists(notes));
}

TEST(ParseCommandLine, UnreadableCommandFileKeepsTheCommandLineOptions) {
  cmdtest::ScopedTempFolder temp;
  // "/FU" points at a file that is nowhere, so ParseCommandLine returns 0. Options before and
  // after "/FU" on the line ("/R", "/I") still apply.
  CCmdLineInfo info((std::wstring(L"/P \"") + kLocal + L"\" /R /FU \"V_Smissing.tmp\" /I").c_str());
  EXPECT_EQ(0, info.ParseCommandLine());
  EXPECT_EQ(kLocal, info.m_szPrinterName);
  EXPECT_EQ(1, info.m_fRemove);
  EXPECT_EQ(1, info.m_fIconInstall);
  // After a failed read there is no spooler completion, so the driver and model stay empty.
  EXPECT_EQ(L"", info.m_szDriverName) << "no completion after a failed read";
  EXPECT_EQ(L"", info.m_szModelID);
}

// Port of a printer as the spooler records it.
std::wstring SpoolerPort(const wchar_t* printerName) {
  // The first GetPrinterW call only asks for the size of level 2. The answer is empty when the
  // printer can't be opened or the second call fails.
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<wchar_t*>(printerName), &printer, nullptr)) return L"";
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  std::wstring port;
  if (needed > 0 && GetPrinterW(printer, 2, buffer.data(), needed, &needed))
    port = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->pPortName;
  ClosePrinter(printer);
  return port;
}

// Values given on the line are kept (model "SX-200", port "LPT9:"). A driver the spooler doesn't
// know yields no model. A name the spooler doesn't know completes nothing, yet the parse still
// returns 1.
TEST(ParseCommandLine, CompletesDriverPortAndModelFromSpoolerAndInstallScript) {
  const std::wstring port = SpoolerPort(kLocal);
  ASSERT_FALSE(port.empty()) << "the kit's sample printer is installed";
  struct Case {
    std::wstring text;
    std::wstring driver;
    std::wstring port;
    const wchar_t* model;
    int printerInfo, modelId;
  } cases[] = {
      {L"/P \"Sample Inkjet Local\"", L"Sample Inkjet Driver", port, L"SX-100", 1, 1},
      {L"/P \"Sample Inkjet Local\" /D \"Sample Inkjet Driver\" /M \"SX-200\"", L"Sample Inkjet Driver", port,
       L"SX-200", 1, 1},
      {L"/P \"Sample Inkjet Local\" /D \"Other Driver\" /O \"LPT9:\"", L"Other Driver", L"LPT9:", L"", 1, 0},
      {L"/D \"Sample Inkjet Driver\"", L"Sample Inkjet Driver", L"", L"SX-100", 0, 1},
      {L"/P \"No Such Printer\"", L"", L"", L"", 0, 0},
  };
  for (const auto& c : cases) {
    CCmdLineInfo info(c.text.c_str());
    EXPECT_EQ(1, info.ParseCommandLine()) << c.text;
    EXPECT_EQ(c.driver, info.m_szDriverName) << c.text;
    EXPECT_EQ(c.port, info.m_szPortName) << c.text;
    EXPECT_EQ(c.model, info.m_szModelID) << c.text;
    EXPECT_EQ(c.printerInfo, info.CompletePrinterInfo()) << c.text;
    EXPECT_EQ(c.modelId, info.CompleteModelID()) << c.text;
  }
}

TEST(DeleteCmdFile, TriesTheNameThenTheTemporaryFolder) {
  cmdtest::ScopedTempFolder temp;
  cmdtest::ScopedTempFolder current;
  cmdtest::ScopedCurrentFolder inCurrent(current.Path());
  // The current folder's ScopedTempFolder took over TMP, so TMP is pointed back at temp.
  SetEnvironmentVariableW(L"TMP", temp.Path().c_str());
  cmdtest::WriteText(temp.Path() + L"V_SD4.tmp", L"/R");
  CCmdLineInfo info;
  // The bare name is not in the current folder, so DeleteCmdFile tries it in the temporary folder
  // and deletes it there. The second call finds no file and returns 0.
  EXPECT_EQ(1, info.DeleteCmdFile(L"V_SD4.tmp"));
  EXPECT_FALSE(FileExists(temp.Path() + L"V_SD4.tmp"));
  EXPECT_EQ(0, info.DeleteCmdFile(L"V_SD4.tmp"));
}

}  // namespace

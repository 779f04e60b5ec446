// What the recording stand-in programs of the kit (statrun.exe, sxinkord.exe,
// sxupdate.exe; kit/README.md) were started with: one record per start,
// read from the journal file named by STATRUN_JOURNAL.
//
//   stmtest::ScopedProgramJournal programs;       // set for programs started from now on
//   ... start something that starts the front-end ...
//   ASSERT_TRUE(programs.WaitForLines(1));
//   stmtest::ProgramStart start = programs.Starts().at(0);
//   EXPECT_EQ(start.program, "statrun.exe");
//   EXPECT_EQ(start.commandFileText, L"/P19 \"Sample Inkjet Local\"\n...");
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/vprinter_fixture.h"

namespace stmtest {

struct ProgramStart {
  std::string program;            // file name of the program that recorded it
  DWORD pid = 0;
  std::wstring commandLine;       // as the program got it
  std::wstring commandFile;       // the /FU argument as given; empty without /FU
  std::wstring commandFilePath;   // where it was read; empty when it could not be read
  std::wstring commandFileText;   // its UTF-16 text
};

class ScopedProgramJournal : public ScopedEnvFile {
 public:
  ScopedProgramJournal() : ScopedEnvFile(L"STATRUN_JOURNAL", L"spj") {}
  std::vector<ProgramStart> Starts() const;
};

// UTF-8 to UTF-16.
std::wstring FromUtf8(const std::string& text);

}  // namespace stmtest

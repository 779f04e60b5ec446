// Command files on disk: names, bytes, attributes, and nothing left behind
// when a write fails.
#include <gtest/gtest.h>

#include <string>

#include "foundation/cmdfile.h"
#include "tests/foundation_cmdline/cmdtest_util.h"

namespace {

using stmtest::FilesIn;

// A name counts as a command file name when it is "V_S" plus ".tmp" with anything between. The
// minimum of 7 characters means an empty middle also passes.
bool IsCmdFileName(const std::wstring& name) {
  return name.size() >= 7 && name.compare(0, 3, L"V_S") == 0 && name.compare(name.size() - 4, 4, L".tmp") == 0;
}

TEST(CmdFile, WritesUniqueUtf16FilesInTheTemporaryFolder) {
  cmdtest::ScopedTempFolder temp;
  const std::wstring text = L"/P \"Sample Inkjet Local\"\n/SPL";
  CCmdFile first, second;
  // Write takes a byte count, not a character count, and returns 1 on success.
  ASSERT_EQ(1, first.Write(text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t))));
  ASSERT_EQ(1, second.Write(text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t))));
  EXPECT_NE(first.FileName(), second.FileName());
  EXPECT_EQ(first.FileName().size(), first.FileNameLength());

  // The temporary path ends with a backslash, so cutting it off leaves the bare file name.
  ASSERT_EQ(0, first.FileName().compare(0, temp.Path().size(), temp.Path())) << "inside the temporary folder";
  std::wstring name = first.FileName().substr(temp.Path().size());
  EXPECT_TRUE(IsCmdFileName(name)) << name;
  // Exactly two files exist, so each Write created one file and nothing else.
  EXPECT_EQ(2u, FilesIn(temp.Path()).size());

  // UTF-16LE without byte-order mark and without terminator.
  EXPECT_EQ(stmtest::Utf16Bytes(text), stmtest::ReadFileBytes(first.FileName()));
}

// The buffer holds the 10 bytes of "/R\n/I" plus two zero bytes at indexes 10 and 11. That makes 5
// * 2 + 2 = 12 bytes.
TEST(CmdFile, ReadsWholeFileIntoAZeroEndedBuffer) {
  cmdtest::ScopedTempFolder temp;
  const std::wstring path = temp.Path() + L"V_S1.tmp";
  cmdtest::WriteText(path, L"/R\n/I");

  CCmdFile file;
  ASSERT_EQ(1, file.Read(path.c_str()));
  EXPECT_EQ(path, file.FileName());
  EXPECT_EQ(5 * sizeof(wchar_t) + 2, file.BufferSize());
  EXPECT_EQ(0, file.Buffer()[10]);
  EXPECT_EQ(0, file.Buffer()[11]);
  EXPECT_EQ(L"/R\n/I", file.Text());

  // Others may read while it is open.
  EXPECT_EQ(std::string("/\0R\0", 4), stmtest::ReadFileBytes(path).value_or("").substr(0, 4));

  // Release lets go of the buffer but leaves the file on disk. A second Read followed by Remove
  // deletes the file.
  file.Release();
  EXPECT_TRUE(stmtest::FileExists(path)) << "Release keeps the file";
  ASSERT_EQ(1, file.Read(path.c_str()));
  EXPECT_EQ(1, file.Remove());
  EXPECT_FALSE(stmtest::FileExists(path));

  // Read returns 0 for a path that does not exist and for a path that names a folder.
  EXPECT_EQ(0, file.Read(path.c_str())) << "missing file";
  EXPECT_EQ(0, file.Read(temp.Path().c_str())) << "a folder";
}

TEST(CmdFile, OddByteCountAndEmbeddedZeroEndTheText) {
  cmdtest::ScopedTempFolder temp;
  const std::wstring path = temp.Path() + L"V_S2.tmp";
  {
    // The raw bytes are written directly, because WriteText can only produce whole UTF-16
    // characters and this case needs an odd byte count.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    const char bytes[] = {'/', 0, 'R', 0, 0, 0, '/', 0, 'I'};
    DWORD written = 0;
    WriteFile(h, bytes, sizeof(bytes), &written, nullptr);
    CloseHandle(h);
  }
  CCmdFile file;
  ASSERT_EQ(1, file.Read(path.c_str()));
  // The 9 bytes on disk plus two zero bytes give 11. The zero character at index 2 ends Text at
  // "/R", and the lone final byte 'I' never forms a character.
  EXPECT_EQ(11u, file.BufferSize());
  EXPECT_EQ(L"/R", file.Text());
}

TEST(CmdFile, FailedWriteLeavesNothingOnDisk) {
  cmdtest::ScopedTempFolder temp;
  // Reserved, never committed: the write fails after the file was created.
  void* unreadable = VirtualAlloc(nullptr, 65536, MEM_RESERVE, PAGE_NOACCESS);
  ASSERT_NE(nullptr, unreadable);
  CCmdFile file;
  // WriteFile cannot read the reserved, uncommitted pages, so the write fails after the file is
  // created. Write must then delete that file and leave FileName empty.
  EXPECT_EQ(0, file.Write(unreadable, 65536));
  EXPECT_TRUE(file.FileName().empty());
  EXPECT_TRUE(FilesIn(temp.Path()).empty());
  VirtualFree(unreadable, 0, MEM_RELEASE);

  // No temporary folder: no name, no file.
  SetEnvironmentVariableW(L"TMP", (temp.Path() + L"missing\\").c_str());
  SetEnvironmentVariableW(L"TEMP", (temp.Path() + L"missing\\").c_str());
  // The 4 bytes are the two characters "/R".
  EXPECT_EQ(0, file.Write(L"/R", 4));
  EXPECT_TRUE(FilesIn(temp.Path()).empty());
}

TEST(CmdFile, RefusesOversizedFiles) {
  cmdtest::ScopedTempFolder temp;
  const std::wstring path = temp.Path() + L"V_S3.tmp";
  // The text is one character more than kMaxCmdFileBytes / 2, so its UTF-16 size exceeds the limit
  // by two bytes. Read refuses it and reports BufferSize 0.
  cmdtest::WriteText(path, std::wstring(kMaxCmdFileBytes / sizeof(wchar_t) + 1, L'x'));
  CCmdFile file;
  EXPECT_EQ(0, file.Read(path.c_str()));
  EXPECT_EQ(0u, file.BufferSize());
}

TEST(CmdFile, JoinsPathsWithinTheFixedBuffers) {
  // A backslash is added only when the folder lacks one. A 260-character name does not fit the
  // fixed buffers, and the result is then empty.
  EXPECT_EQ(L"C:\\t\\V_S1.tmp", CmdJoinPath(L"C:\\t\\", L"V_S1.tmp"));
  EXPECT_EQ(L"C:\\t\\V_S1.tmp", CmdJoinPath(L"C:\\t", L"V_S1.tmp"));
  EXPECT_EQ(L"", CmdJoinPath(L"C:\\t\\", std::wstring(260, L'x')));
}

}  // namespace

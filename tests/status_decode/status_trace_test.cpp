// The binary reply reaches the trace log as one hexadecimal dump line, for
// support staff reading a customer's log.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/status/statusinfo.h"
#include "foundation/diaglog.h"
#include "tests/status_decode/status_test_util.h"

using namespace statustest;

namespace {

std::wstring ReadUtf16(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::wstring text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)  // after the byte-order mark
    text.push_back(static_cast<wchar_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8));
  return text;
}

TEST(StatusTrace, BinaryReplyIsDumped) {
  wchar_t dir[MAX_PATH];
  ASSERT_NE(0u, GetTempPathW(MAX_PATH, dir));
  const std::wstring path = std::wstring(dir) + L"status_trace_" + std::to_wstring(GetCurrentProcessId()) + L".log";
  DeleteFileW(path.c_str());
  diaglog_testing::SetTraceSwitch(true);
  diaglog_testing::SetTracePath(path.c_str());

  const Bytes reply = St2().Field(0x01, {0x04}).Build();
  StatusBuff record;
  EXPECT_EQ(1, CStatusInfo::ConvertStatusInfo(record, reply.data(), static_cast<int>(reply.size())));
  diaglog_testing::ResetTraceSettings();

  const std::wstring log = ReadUtf16(path);
  DeleteFileW(path.c_str());
  EXPECT_NE(std::wstring::npos, log.find(L"CStatusInfo::ConvertBinaryStatus\n")) << log;
  EXPECT_NE(std::wstring::npos, log.find(L"Binary Status Reply:40 42 44 43 20 53 54 32 0D 0A 03 00 01 01 04\n")) << log;
}

}  // namespace

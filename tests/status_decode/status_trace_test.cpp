// The binary reply reaches the trace log as one hexadecimal dump line, for
// support staff reading a customer's log.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/status/statusinfo.h"
#include "tests/status_decode/status_test_util.h"
#include "tests/support/trace_log.h"

using namespace statustest;

namespace {

TEST(StatusTrace, BinaryReplyIsDumped) {
  std::wstring log;
  {
    stmtest::ScopedTraceLog trace(L"status_trace_");
    const Bytes reply = St2().Field(0x01, {0x04}).Build();
    StatusBuff record;
    EXPECT_EQ(1, CStatusInfo::ConvertStatusInfo(record, reply.data(), static_cast<int>(reply.size())));
    log = trace.Wide();
  }
  EXPECT_NE(std::wstring::npos, log.find(L"CStatusInfo::ConvertBinaryStatus\n")) << log;
  EXPECT_NE(std::wstring::npos, log.find(L"Binary Status Reply:40 42 44 43 20 53 54 32 0D 0A 03 00 01 01 04\n")) << log;
}

}  // namespace

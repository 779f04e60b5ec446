// The RPC transport on its own: what travels with job information requests.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/progress/pmcontract.h"
#include "core/progress/pminterface.h"
#include "tests/progress/pmtest_util.h"

namespace {

using pmtest::CHostFiles;
using pmtest::CHostServer;

constexpr char kDummyHex[] = "56454D415F44554D4D595F44415441";  // "VEMA_DUMMY_DATA"

TEST(ProgressRpc, ValuesTravelWithTheirFixedSizeOrAsTheDummyText) {
  CHostFiles files(
      "[Host]\nLogReads = 1\n[Job1]\nWinJobId = 7\nStatus = 0x10\nPages = 3, 9\nRemaining = 5\n"
      "Document = A document name longer than fifteen bytes\n");
  CHostServer server(L"PmTestService_01");
  ASSERT_TRUE(server.Running());
  // Over ncacn_np to the service the driver names.
  const std::wstring printer = pmtest::RemotePrinter();
  // RemotePrinter's server differs from PMTESTHOST, so the connection goes over ncacn_np rather
  // than ncalrpc.
  auto rpc = ConnectProgressRpc(printer, L"veipgi10.dll", L"PmTestService_01", L"PMTESTHOST");
  ASSERT_TRUE(rpc);
  DWORD jobId = 7;
  HANDLE h = rpc->VEMA_Open(rpc->OpenName(printer), L"SXPORT:", 1, &jobId);
  ASSERT_NE(nullptr, h);
  ASSERT_TRUE(rpc->VEMA_Test(h));
  DWORD job = rpc->VEMA_GetCurrentJob(h);
  ASSERT_NE(0u, job);

  struct Case {
    DWORD info;
    DWORD size;         // caller's buffer; 0 = no buffer
    const char* sent;   // bytes the server received, in hex
    BOOL result;
  };
  const Case cases[] = {
      {103, 8, "CDCDCDCDCDCDCDCD", TRUE},  // 8 bytes: the buffer's content
      {104, 4, "CDCDCDCD", TRUE},
      {203, 4, "CDCDCDCD", TRUE},
      {101, 4, kDummyHex, TRUE},   // no fixed size over RPC
      {22, 8, kDummyHex, FALSE},   // an info the host does not have
      {103, 0, kDummyHex, FALSE},  // no buffer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "info " << c.info << " size " << c.size);
    BYTE buffer[16];
    // Filling the buffer with 0xCD lets the server log show whether the caller's bytes travelled
    // with the request.
    memset(buffer, 0xCD, sizeof buffer);
    DWORD sizeOut = 0;
    EXPECT_EQ(c.result, rpc->VEMA_GetJobInfo(h, job, c.info, c.size ? buffer : nullptr, c.size, &sizeOut));
    // The space after the number keeps, for example, info=10 from matching a logged info=103.
    auto lines = files.Find({"rpc VEMA_GetJobInfo", ("info=" + std::to_string(c.info) + " ").c_str()});
    ASSERT_FALSE(lines.empty());
    // The space after the value makes the whole sent value match, so CDCDCDCD does not also match
    // the 8-byte send.
    EXPECT_NE(std::string::npos, lines.back().find(std::string("sent=") + c.sent + " "));
  }

  // The reply carries the whole value, not only as much as was sent.
  wchar_t document[65] = {};
  DWORD sizeOut = 0;
  ASSERT_TRUE(rpc->VEMA_GetJobInfo(h, job, pm::kInfoDocument, document, sizeof document, &sizeOut));
  EXPECT_STREQ(L"A document name longer than fifteen bytes", document);
  DWORD pages[2] = {};
  ASSERT_TRUE(rpc->VEMA_GetJobInfo(h, job, pm::VEM_JOBINFO_PROGRESS, pages, sizeof pages, &sizeOut));
  EXPECT_EQ(3u, pages[0]);
  EXPECT_EQ(9u, pages[1]);

  DWORD command = pm::VEM_COMMAND_RESUME;
  EXPECT_TRUE(rpc->VEMA_SetJobInfo(h, job, pm::VEM_JOBINFO_COMMAND, &command));
  EXPECT_FALSE(files.Find({"rpc VEMA_SetJobInfo", "info=201 value=02000000 sent=02000000 "}).empty());

  rpc->VEMA_Close(h);
  // Releasing the connection is what makes the server log VEMA_Free.
  rpc.reset();
  EXPECT_FALSE(files.Find({"rpc VEMA_Free"}).empty());
}

TEST(ProgressRpc, LoadChoosesRpcOnlyForServerRenderedConnections) {
  CHostFiles files("[Job1]\nWinJobId = 7\n");
  CHostServer server;
  ASSERT_TRUE(server.Running());
  struct Case {
    std::wstring printer;
    bool serverRendered;
    const wchar_t* transport;  // null: nothing loads
  };
  const Case cases[] = {
      {L"\\\\PMTESTHOST\\Sample Inkjet Local", true, L"rpc"},
      {pmtest::RemotePrinter(), true, L"rpc"},
      {pmtest::RemotePrinter(), false, L"library"},
      {L"Sample Inkjet Local", true, L"library"},
      {L"\\\\PM[SERVER]\\Sample Inkjet Local", true, nullptr},  // would change the binding
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.printer << " " << c.serverRendered);
    // A new spooler for each case keeps one case's flag from carrying over to the next.
    pmtest::CFakeSpooler spooler;
    spooler.SetServerRendered(c.serverRendered);
    auto loaded = VEMA_Load({L"veipgi10.dll", c.printer, 7, L""}, spooler);
    if (!c.transport) {
      EXPECT_FALSE(loaded);
      continue;
    }
    ASSERT_TRUE(loaded);
    EXPECT_STREQ(c.transport, loaded->Transport());
  }
}

}  // namespace

// The virtual printer's library contract, through the built DLLs loaded the
// way the monitor loads them (LoadLibrary, GetProcAddress).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/comm/qvapi_contract.h"
#include "core/comm/sehguard.h"
#include "tests/support/test_paths.h"
#include "tests/support/vprinter_fixture.h"
#include "tests/support/wait_until.h"

namespace {

using namespace std::string_literals;
using Bytes = std::vector<uint8_t>;

using stmtest::ProgramFolder;

// One loaded library file with its entry points; unloaded (state and all)
// at the end of the scope.
struct Lib {
  // The path is joined to the program folder, so the test never loads a same-named DLL found
  // elsewhere on the search path. On a load failure the module stays null and no entry point is
  // bound, so callers check module before calling anything.
  explicit Lib(const wchar_t* file) : module(LoadLibraryW((ProgramFolder() + file).c_str())) {
    if (!module) return;
    // A missing export leaves its pointer null instead of failing construction; bound counts only
    // the names found, and the files test expects all 13 Bind calls to succeed.
    Bind(init, "QvInitialize");
    Bind(release, "QvRelease");
    Bind(deviceId, "QvGetDeviceID");
    Bind(channels, "QvGetAvailableChannel");
    Bind(open, "QvOpenChannel");
    Bind(close, "QvCloseChannel");
    Bind(setOption, "QvSetOption");
    Bind(getOption, "QvGetOption");
    Bind(cancel, "QvReceiveCancel");
    Bind(status, "QvGetStatus");
    Bind(receive, "QvReceive");
    Bind(send, "QvSend");
    Bind(envInfo, "QvGetEnvInfo");
  }
  ~Lib() {
    // Freeing the module drops the library's process state, so the next Lib of the same file
    // starts uninitialised. Release is not called here, which is why the fixture's TearDown and
    // the tests that call init call release themselves.
    if (module) FreeLibrary(module);
  }
  template <typename F>
  void Bind(F& f, const char* name) {
    // F is the member's own function-pointer type, so the signature comes from the field being
    // bound and not from the export.
    f = reinterpret_cast<F>(GetProcAddress(module, name));
    if (f) ++bound;
  }

  // Full size-then-fill status read; the result of the second call.
  int ReadStatus(int handle, Bytes& out) {
    // The first call passes a null buffer to learn the size. Any other result, such as an error or
    // a status of zero length, is returned at once and leaves out untouched.
    int size = 0;
    int r = status(handle, nullptr, &size);
    if (r != qvapi::kNeedBuffer) return r;
    // The buffer gets one byte more than the reported size, and the resize below removes it again.
    // For example, a reported size of 15 gives a 16-byte buffer, and a result of 15 leaves out
    // with 15 bytes. A result of zero or below empties out.
    out.assign(size + 1, 0);
    r = status(handle, out.data(), &size);
    out.resize(r > 0 ? size : 0);
    return r;
  }
  int Send(int handle, std::string_view data) {
    // The view's length is narrowed to int for the call. The library's result comes back
    // unchanged, which is the sent byte count on success.
    return send(handle, reinterpret_cast<const BYTE*>(data.data()), static_cast<int>(data.size()));
  }
  // Size-then-fill receive; the reply as text, or the failing result.
  std::string Receive(int handle, int timeoutMs, int* result = nullptr) {
    int size = 0;
    // Both calls use the same timeout. A non-kNeedBuffer first result, for example kNothingArrived
    // when no reply is queued, skips the fill call.
    int r = receive(handle, nullptr, &size, timeoutMs);
    if (r == qvapi::kNeedBuffer) {
      std::string buf(size + 1, '\0');
      r = receive(handle, reinterpret_cast<BYTE*>(buf.data()), &size, timeoutMs);
      // The text is cut to the size the second call wrote back, but only on success. A failed fill
      // still reports its result through the pointer and returns an empty string.
      if (r >= 0) buf.resize(size);
      if (result) *result = r;
      return r >= 0 ? buf : std::string();
    }
    // The result pointer is optional, so tests that only compare text pass nothing.
    if (result) *result = r;
    return std::string();
  }

  // Null when LoadLibraryW failed.
  HMODULE module;
  // The number of exports found, out of the 13 looked up.
  int bound = 0;
  PFN_QvInitialize init = nullptr;
  PFN_QvRelease release = nullptr;
  PFN_QvGetDeviceID deviceId = nullptr;
  PFN_QvGetAvailableChannel channels = nullptr;
  PFN_QvOpenChannel open = nullptr;
  PFN_QvCloseChannel close = nullptr;
  PFN_QvSetOption setOption = nullptr;
  PFN_QvGetOption getOption = nullptr;
  PFN_QvReceiveCancel cancel = nullptr;
  PFN_QvGetStatus status = nullptr;
  PFN_QvReceive receive = nullptr;
  PFN_QvSend send = nullptr;
  PFN_QvGetEnvInfo envInfo = nullptr;
};

// The section name in kScenario and the default name used by the fixture's Open.
constexpr const char* kPrinter = "Test Printer";

// A local printer answering a short binary status reply and two commands.
constexpr std::string_view kScenario = R"ini(
[Test Printer]
DeviceID = MFG:SAMPLE;CMD:ESCPL2,BDC;MDL:SX-100;
Channels = 0x10000005:0x0007, 4:0x8004
Status = "@BDC ST2" 0D 0A 03 00 01 01 04
Reply."pe" = "pe:01:"
Reply."pe" 01 = "pe:long prefix:"
Reply."rj" = "rj:OK;"
Port = TESTPORT:
)ini";

// Members are built in declaration order, so the scenario, call log and journal exist before the
// library loads, and they are destroyed after it is freed.
class VPrinter : public ::testing::Test {
 protected:
  // The library reads this scenario. Tests call Update to replace its text while handles are
  // already open.
  stmtest::ScopedScenario scenario{kScenario};
  stmtest::ScopedCallLog calls;
  stmtest::ScopedJournal journal;
  Lib lib{L"QVAPI.DLL"};

  void SetUp() override {
    // An ASSERT in SetUp ends the test before any library call when the DLL is missing or fails to
    // initialise.
    ASSERT_NE(lib.module, nullptr);
    ASSERT_EQ(lib.init(), 0);
  }
  void TearDown() override {
    // Release pairs the init from SetUp. It is skipped when the load failed, because every pointer
    // is null then.
    if (lib.module) lib.release();
  }
  // With no arguments, Open uses the first channel listed for Test Printer, looked up by printer
  // name.
  int Open(uint32_t channel = 0x10000005, const char* name = kPrinter, int kind = qvapi::kNamePrinter) {
    return lib.open(kind, name, channel);
  }
};

// No fixture is used here: each file is loaded, checked and freed in turn, with no scenario set.
TEST(VPrinterFiles, EveryGenerationExportsTheContractAndNamesItself) {
  stmtest::ScopedCallLog calls;
  const wchar_t* files[] = {L"QVAPI.DLL", L"QVAPI2.DLL", L"QVAPI3.DLL", L"QVAPI4.DLL"};
  for (int gen = 1; gen <= 4; ++gen) {
    SCOPED_TRACE(gen);
    Lib lib(files[gen - 1]);
    ASSERT_NE(lib.module, nullptr);
    // 13 is the number of Bind calls in Lib's constructor, so every contract entry point must be
    // exported.
    EXPECT_EQ(lib.bound, 13);
    int size = 0;
    ASSERT_EQ(lib.envInfo(nullptr, &size), qvapi::kNeedBuffer);
    std::string info(size + 1, '\0');
    ASSERT_EQ(lib.envInfo(info.data(), &size), 0);
    // Each file must report its own generation number, 1 to 4 in the order of files.
    EXPECT_NE(info.find("GENERATION:" + std::to_string(gen)), std::string::npos) << info;
  }
  auto lines = calls.Lines();
  // Four files times two envInfo calls gives 8 log lines. The first and last lines are matched by
  // prefix, using rfind with position 0.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0].rfind("QVAPI.DLL QvGetEnvInfo (1st) => -4 size=", 0), 0u) << lines[0];
  EXPECT_EQ(lines[7].rfind("QVAPI4.DLL QvGetEnvInfo (2nd) => 0", 0), 0u) << lines[7];
}

// The library falls back to its default scenario only when this environment variable is unset, so
// the test asserts that first.
TEST(VPrinterFiles, DefaultScenarioBesideTheLibraryDescribesTheSamplePrinters) {
  // No VPRINTER_SCENARIO: the library reads vprinter.ini from its own folder.
  ASSERT_EQ(GetEnvironmentVariableW(L"VPRINTER_SCENARIO", nullptr, 0), 0u);
  {
    // The call log's scope covers the library's whole life, including release, so any warning
    // about the default file would be caught below.
    stmtest::ScopedCallLog calls;
    Lib lib(L"QVAPI.DLL");
    ASSERT_NE(lib.module, nullptr);
    ASSERT_EQ(lib.init(), 0);
    struct {
      const char* printer;
      uint32_t channel;
      const char* model;
    } cases[] = {{"Sample Inkjet Local", 0x10000005, "MDL:SX-100;"},
                 {"Sample Inkjet Network", 4, "MDL:SX-100;"},
                 {"Sample Inkjet Mismatch", 0x10000005, "MDL:SX-200;"}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.printer);
      char id[256] = {};
      // One byte less than the zeroed array, so id stays terminated for strstr.
      int size = sizeof id - 1;
      ASSERT_EQ(lib.deviceId(qvapi::kNamePrinter, c.printer, id, &size), 0);
      EXPECT_NE(std::strstr(id, c.model), nullptr) << id;
      int h = lib.open(qvapi::kNamePrinter, c.printer, c.channel);
      ASSERT_GT(h, 0);
      Bytes reply;
      // More than 12 bytes means that something follows the 10-byte text header and the two bytes
      // after it.
      ASSERT_GT(lib.ReadStatus(h, reply), 12);
      EXPECT_EQ(std::string(reply.begin(), reply.begin() + 10), "@BDC ST2\r\n");
      // With kScenario's status, reply[10] is 3 and the reply is 15 bytes long, so 3 + 12 = 15.
      EXPECT_EQ(reply[10] + 12u, reply.size()) << "declared field area matches the reply";
    }
    lib.release();
    // Warnings about scenario text carry the word "scenario" (see
    // BadScenarioTextIsReportedAndSkipped), so none of them may appear for the default file.
    for (const auto& line : calls.Lines()) EXPECT_EQ(line.find("scenario"), std::string::npos) << line;
  }
}

TEST_F(VPrinter, SizeThenFillNeverWritesPastTheGivenSize) {
  // Device ID: -4 and the length, then the text; the caller's extra byte stays 0.
  int size = -1;
  // size starts at -1 so the test shows that the size call really writes it.
  ASSERT_EQ(lib.deviceId(qvapi::kNamePrinter, kPrinter, nullptr, &size), qvapi::kNeedBuffer);
  const std::string id = "MFG:SAMPLE;CMD:ESCPL2,BDC;MDL:SX-100;";
  ASSERT_EQ(size, static_cast<int>(id.size()));
  // The buffer is filled with 'x' and terminated at size. A write of more or fewer bytes than size
  // would change the c_str comparison.
  std::string buf(size + 1, 'x');
  buf[size] = '\0';
  ASSERT_EQ(lib.deviceId(qvapi::kNamePrinter, kPrinter, buf.data(), &size), 0);
  EXPECT_EQ(std::string(buf.c_str()), id);

  // A buffer smaller than the text gets exactly what fits.
  char small[8];
  std::memset(small, '#', sizeof small);
  // With size 4, exactly four bytes are written into the 8-byte buffer. The result is still 0 and
  // size stays 4; the other four '#' bytes are untouched.
  size = 4;
  ASSERT_EQ(lib.deviceId(qvapi::kNamePrinter, kPrinter, small, &size), 0);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(std::string(small, 8), "MFG:####");

  // Channel list: 8-byte entries (number, mode, 2 unused bytes).
  ASSERT_EQ(lib.channels(qvapi::kNamePrinter, kPrinter, nullptr, &size), qvapi::kNeedBuffer);
  // Two entries times 8 bytes gives 16.
  ASSERT_EQ(size, 16);
  // The extra 0xEE byte at index 16 must survive the fill, which shows that nothing is written
  // past the 16 bytes.
  std::vector<uint8_t> entries(size + 1, 0xEE);
  // On a fill, the result is the number of whole entries written.
  ASSERT_EQ(lib.channels(qvapi::kNamePrinter, kPrinter, entries.data(), &size), 2);
  qvapi::ChannelEntry e[2];
  // The entries are copied out of the byte buffer rather than reinterpreted in place.
  std::memcpy(e, entries.data(), sizeof e);
  EXPECT_EQ(e[0].number, 0x10000005u);
  EXPECT_EQ(e[0].mode, 0x0007);
  EXPECT_EQ(e[1].number, 4u);
  EXPECT_EQ(e[1].mode, 0x8004);
  EXPECT_EQ(e[1].reserved, 0);
  EXPECT_EQ(entries[16], 0xEE);
  // 12 bytes hold one whole 8-byte entry, so the result is 1 and the partial second entry does not
  // count.
  size = 12;  // room for one entry only
  EXPECT_EQ(lib.channels(qvapi::kNamePrinter, kPrinter, entries.data(), &size), 1);

  // Status: the reply bytes, result = length.
  int h = Open();
  Bytes reply;
  // 15 is the 10 bytes of quoted text plus the 5 hex bytes in kScenario's Status line.
  ASSERT_EQ(lib.ReadStatus(h, reply), 15);
  EXPECT_EQ(reply, (Bytes{'@', 'B', 'D', 'C', ' ', 'S', 'T', '2', 0x0D, 0x0A, 0x03, 0x00, 0x01, 0x01, 0x04}));
}

TEST_F(VPrinter, UnknownNamesChannelsAndHandlesFail) {
  int size = 0;
  EXPECT_LT(lib.deviceId(qvapi::kNamePrinter, "No Such Printer", nullptr, &size), 0);
  // Library is the section name used for library-wide keys, so it must not resolve as a printer.
  EXPECT_LT(lib.deviceId(qvapi::kNamePrinter, "Library", nullptr, &size), 0) << "not a printer";
  // 0x10010003 is not in Test Printer's Channels list.
  EXPECT_LT(Open(0x10010003), 0) << "channel not listed";
  EXPECT_LT(Open(0x10000005, "No Such Printer"), 0);
  // 12345 was never returned by open.
  EXPECT_LT(lib.status(12345, nullptr, &size), 0);
  EXPECT_LT(lib.close(12345), 0);
  // Names are compared without case; the port name reaches the same printer.
  EXPECT_EQ(lib.deviceId(qvapi::kNamePrinter, "TEST PRINTER", nullptr, &size), qvapi::kNeedBuffer);
  EXPECT_EQ(lib.deviceId(qvapi::kNamePort, "TESTPORT:", nullptr, &size), qvapi::kNeedBuffer);
  // The kind argument decides which kind of name is looked up, so a port name given as a printer
  // name fails.
  EXPECT_LT(lib.deviceId(qvapi::kNamePrinter, "TESTPORT:", nullptr, &size), 0) << "a port name is not a printer name";
}

TEST_F(VPrinter, HandlesArePositiveAndUniquePerOpen) {
  // c opens the second listed channel, 4, of the same printer.
  int a = Open(), b = Open(), c = Open(4);
  EXPECT_GT(a, 0);
  EXPECT_GT(b, 0);
  EXPECT_GT(c, 0);
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  EXPECT_NE(a, c);
  EXPECT_EQ(lib.close(a), 0);
  // d is opened after a is closed, so reusing a's number would show up here.
  int d = Open();
  EXPECT_NE(d, a) << "a closed handle is not handed out again";
  int size = 0;
  EXPECT_LT(lib.status(a, nullptr, &size), 0) << "closed handle";
  // Closing a leaves the other handles working.
  EXPECT_EQ(lib.status(b, nullptr, &size), qvapi::kNeedBuffer);
}

TEST_F(VPrinter, StatusStatesFollowTheScenario) {
  int h = Open();
  struct {
    const char* ini;
    int sizeCall;
    int sizeWritten;
  } cases[] = {
      {"[Test Printer]\nChannels = 0x10000005:4\nStatus =\n", 0, 0},  // no status yet
      {"[Test Printer]\nChannels = 0x10000005:4\nStatus = 01 02 03\nFault.QvGetStatus = -17\n", qvapi::kHardFailure, -1},
      {"[Test Printer]\nChannels = 0x10000005:4\nStatus = 01 02 03\nSize.QvGetStatus = 0\n", qvapi::kNeedBuffer, 0},
      {"[Other]\n", qvapi::kHardFailure, -1},  // the printer has gone
  };
  // A handle opened before each Update still follows the new text. In order: an empty Status gives
  // result 0 and size 0. A fault gives kHardFailure with size untouched. A Size override of 0
  // gives kNeedBuffer with size 0. A scenario without the printer fails the open handle.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    scenario.Update(c.ini);
    int size = -1;
    // size is reset to -1 each time, so a sizeWritten of -1 means the call did not write it.
    EXPECT_EQ(lib.status(h, nullptr, &size), c.sizeCall);
    EXPECT_EQ(size, c.sizeWritten);
  }
}

TEST_F(VPrinter, ScenarioChangesAreSeenAtTheNextCall) {
  int h = Open();
  Bytes reply;
  ASSERT_EQ(lib.ReadStatus(h, reply), 15);
  // Same size, same second: still seen.
  std::string changed(kScenario);
  // Only the last status byte changes, 04 to 03. The file keeps the same length and may keep the
  // same timestamp.
  changed.replace(changed.find("01 01 04"), 8, "01 01 03");
  scenario.Update(changed);
  ASSERT_EQ(lib.ReadStatus(h, reply), 15);
  EXPECT_EQ(reply.back(), 0x03);
}

TEST_F(VPrinter, RepliesQueuePerSendAndTheJournalRecordsEachSend) {
  int h = Open();
  int result = 0;
  // A timeout of 0 with an empty queue returns at once.
  EXPECT_EQ(lib.Receive(h, 0, &result), "");
  EXPECT_EQ(result, qvapi::kNothingArrived);

  // The s literal keeps the embedded zero bytes. Without it the string would stop at the first
  // zero and the expected count of 5 would be wrong.
  EXPECT_EQ(lib.Send(h, "pe\x01\x00\x01"s), 5);
  EXPECT_EQ(lib.Send(h, "pe\x02\x00"s), 4);
  EXPECT_EQ(lib.Send(h, "zz"), 2);  // no reply defined
  EXPECT_EQ(lib.Send(h, "rj\x06\x00"s), 4);
  // The first send matches both "pe" and "pe" 01, and the longer rule is used. The second send
  // matches only "pe". "zz" queues nothing. Replies come out in send order.
  EXPECT_EQ(lib.Receive(h, 1000), "pe:long prefix:") << "longest prefix wins";
  EXPECT_EQ(lib.Receive(h, 1000), "pe:01:");
  EXPECT_EQ(lib.Receive(h, 1000), "rj:OK;");
  // After three replies the queue is empty, and the 50 ms wait ends with kNothingArrived.
  EXPECT_EQ(lib.Receive(h, 50, &result), "");
  EXPECT_EQ(result, qvapi::kNothingArrived);

  int net = Open(4);
  EXPECT_EQ(lib.send(net, reinterpret_cast<const BYTE*>("\xAB\x0F"), 2), 2);
  // Each journal line is the channel in hex, a space, and the sent bytes as uppercase hex;
  // "pe\x01\x00\x01" becomes 7065010001. Sends with no defined reply, like "zz", are still
  // recorded, and the network channel shows as 4.
  EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"10000005 7065010001", "10000005 70650200", "10000005 7A7A",
                                                       "10000005 726A0600", "4 AB0F"}));
}

// A printer busy for its first sends of a command: the first replies, then
// the usual one; a longer usual prefix still wins, and a new scenario file
// counts afresh.
TEST_F(VPrinter, FirstRepliesAnswerTheFirstSendsOfACommand) {
  // The first two "rj" sends get BUSY and later ones get OK. The added "rj" 07 rule is a longer
  // prefix for the later send.
  scenario.Update(std::string(kScenario) +
                  "ReplyFirst.\"rj\" = \"rj:BUSY;\"\nReplyFirstCount.\"rj\" = 2\nReply.\"rj\" 07 = \"rj:long;\"\n");
  int h = Open();
  for (const char* expected : {"rj:BUSY;", "rj:BUSY;", "rj:OK;", "rj:OK;"}) {
    EXPECT_EQ(lib.Send(h, "rj\x06\x00"s), 4);
    EXPECT_EQ(lib.Receive(h, 1000), expected);
  }
  EXPECT_EQ(lib.Send(h, "rj\x07"s), 3);
  EXPECT_EQ(lib.Receive(h, 1000), "rj:long;");
  // Without ReplyFirstCount only the first send gets the first reply, and the count restarts with
  // the new text.
  scenario.Update(std::string(kScenario) + "ReplyFirst.\"rj\" = \"rj:NA;\"\n");
  EXPECT_EQ(lib.Send(h, "rj\x06\x00"s), 4);
  EXPECT_EQ(lib.Receive(h, 1000), "rj:NA;") << "one by default, counted from the new file";
  EXPECT_EQ(lib.Send(h, "rj\x06\x00"s), 4);
  EXPECT_EQ(lib.Receive(h, 1000), "rj:OK;");
}

// Child half of the two-process journal test: 500 sends of one byte value.
TEST(VPrinterChild, DISABLED_SendMany) {
  // This test runs only when launched by the two-process test, which enables disabled tests and
  // sets the fill character.
  Lib lib(L"QVAPI.DLL");
  ASSERT_EQ(lib.init(), 0);
  int h = lib.open(qvapi::kNamePrinter, kPrinter, 0x10000005);
  ASSERT_GT(h, 0);
  wchar_t fill[8] = {};
  GetEnvironmentVariableW(L"VPRINTER_TEST_FILL", fill, 8);
  // Unset, the variable leaves fill[0] as zero, so the child would send zero bytes.
  const std::string data(40, static_cast<char>(fill[0]));
  for (int i = 0; i < 500; ++i) ASSERT_EQ(lib.Send(h, data), 40);
  lib.release();
}

TEST_F(VPrinter, JournalKeepsEveryLineWhenProcessesSendAtOnce) {
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  // --gtest_also_run_disabled_tests is needed because the child test's name starts with DISABLED_.
  std::wstring cmd = L"\"" + std::wstring(exe) +
                     L"\" --gtest_also_run_disabled_tests --gtest_filter=VPrinterChild.DISABLED_SendMany";
  PROCESS_INFORMATION pi[2] = {};
  for (int i = 0; i < 2; ++i) {
    // The children get the parent's environment as it is at creation time, because lpEnvironment
    // is null, so each one gets its own fill character: 'a' or 'b'.
    SetEnvironmentVariableW(L"VPRINTER_TEST_FILL", i == 0 ? L"a" : L"b");
    STARTUPINFOW si{};
    si.cb = sizeof si;
    // Each standard handle is null.
    si.dwFlags = STARTF_USESTDHANDLES;  // no handles: the children's output is dropped
    // CreateProcessW may write into its command line, so each call gets its own writable copy.
    std::wstring line = cmd;
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi[i]));
  }
  // The variable is removed after both launches, so later tests in this process do not see it.
  SetEnvironmentVariableW(L"VPRINTER_TEST_FILL", nullptr);
  for (auto& p : pi) {
    EXPECT_EQ(WaitForSingleObject(p.hProcess, 120000), WAIT_OBJECT_0);
    // code starts at 1, so a failed GetExitCodeProcess reads as a failed child.
    DWORD code = 1;
    GetExitCodeProcess(p.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(p.hProcess);
    CloseHandle(p.hThread);
  }
  // 'a' and 'b' are the bytes 0x61 and 0x62, and 40 of them make 80 hex digits after the channel.
  auto lineOf = [](const char* hexByte) {
    std::string s = "10000005 ";
    for (int i = 0; i < 40; ++i) s += hexByte;
    return s;
  };
  const auto lines = journal.Lines();
  // 2 × 500 = 1000 lines. Each count of exactly 500 means that no line was lost, split or mixed
  // with the other process's bytes.
  EXPECT_EQ(lines.size(), 1000u);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), lineOf("61")), 500);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), lineOf("62")), 500);
}

TEST_F(VPrinter, ReceiveCancelEndsAPendingReceive) {
  int h = Open();
  // 1 marks "not yet returned"; the test expects the receive to end with a negative result.
  std::atomic<int> result{1};
  std::thread waiter([&] {
    int size = 0;
    result = lib.receive(h, nullptr, &size, 60000);
  });
  // Cancel only once the receive is waiting, so it is the one cancelled.
  stmtest::WaitUntil([&] { return lib.cancel(h) != 0 || result != 1; });
  waiter.join();
  EXPECT_LT(result, 0);
  // A cancelled receive must fail in a way that differs from an ordinary timeout.
  EXPECT_NE(result, qvapi::kNothingArrived);
}

TEST_F(VPrinter, GenerationsHideAPrinterFromUnlistedFiles) {
  // Gen Printer lists generations 2 and 4. The fixture's QVAPI.DLL is generation 1.
  scenario.Update("[Gen Printer]\nChannels = 4:4\nGenerations = 2, 4\n");
  // The extra libraries read the same scenario as the fixture's library.
  Lib gen2(L"QVAPI2.DLL"), gen3(L"QVAPI3.DLL");
  ASSERT_EQ(gen2.init(), 0);
  ASSERT_EQ(gen3.init(), 0);
  EXPECT_LT(Open(4, "Gen Printer"), 0);
  EXPECT_GT(gen2.open(qvapi::kNamePrinter, "Gen Printer", 4), 0);
  EXPECT_LT(gen3.open(qvapi::kNamePrinter, "Gen Printer", 4), 0);
  gen2.release();
  gen3.release();
}

TEST_F(VPrinter, FaultResultsReplaceTheCallPerPhase) {
  // A .1st or .2nd suffix limits a fault to the size call or to the fill call; a key without a
  // suffix applies to every call. The [Library] section holds the release fault.
  scenario.Update(std::string(kScenario) +
                  "Fault.QvGetDeviceID.1st = 0\n"
                  "Fault.QvGetAvailableChannel.2nd = -3\n"
                  "Size.QvGetAvailableChannel = 5\n"
                  "Fault.QvSend = -7\n"
                  "[Library]\nFault.QvRelease = 1\n");
  int size = -1;
  // The faulted first call returns 0 instead of kNeedBuffer and leaves size unchanged.
  EXPECT_EQ(lib.deviceId(qvapi::kNamePrinter, kPrinter, nullptr, &size), 0);
  EXPECT_EQ(size, -1) << "a fault result does nothing else";
  char id[64] = {};
  size = 63;
  // The fill phase has no fault, so it works as usual.
  EXPECT_EQ(lib.deviceId(qvapi::kNamePrinter, kPrinter, id, &size), 0);
  EXPECT_STREQ(id, "MFG:SAMPLE;CMD:ESCPL2,BDC;MDL:SX-100;");
  // The Size override reports 5 instead of the real 16.
  EXPECT_EQ(lib.channels(qvapi::kNamePrinter, kPrinter, nullptr, &size), qvapi::kNeedBuffer);
  EXPECT_EQ(size, 5);
  uint8_t entries[16];
  // The unfaulted size call still returns kNeedBuffer; only the fill call gets -3.
  EXPECT_EQ(lib.channels(qvapi::kNamePrinter, kPrinter, entries, &size), -3);
  int h = Open();
  EXPECT_EQ(lib.Send(h, "pe"), -7);
  EXPECT_TRUE(journal.Lines().empty()) << "a faulted send sends nothing";
  // The fault applies to every release call, so the second release also returns 1.
  EXPECT_EQ(lib.release(), 1) << "library-wide fault";
  EXPECT_EQ(lib.release(), 1);
}

TEST_F(VPrinter, HangBlocksUntilTheScenarioDropsIt) {
  scenario.Update(std::string(kScenario) + "Fault.QvGetStatus = hang\n");
  int h = Open();
  std::atomic<int> result{1};
  int size = 0;
  // The caller thread blocks inside the hanging call while the main thread watches it.
  std::thread caller([&] { result = lib.status(h, nullptr, &size); });
  const std::string hang = "QVAPI.DLL QvGetStatus " + std::to_string(h) + " (1st) => hang";
  // The log line is written when the hang begins, so waiting for it shows that the call is really
  // blocked and is not just slow to start.
  EXPECT_TRUE(calls.WaitForLine([&](const std::string& line) { return line == hang; }));
  // The pause gives a call that is not really blocked time to return before the result is checked.
  Sleep(200);
  EXPECT_EQ(result, 1) << "still blocked";
  // Restoring the scenario without the hang lets the blocked call finish as a normal size call.
  scenario.Update(kScenario);
  caller.join();
  EXPECT_EQ(result, qvapi::kNeedBuffer) << "then the call goes on as usual";
  EXPECT_EQ(size, 15);
}

TEST_F(VPrinter, RaiseIsARealAccessViolationInsideTheCall) {
  // Only the fill phase raises, so the size call below succeeds.
  scenario.Update(std::string(kScenario) + "Fault.QvGetStatus.2nd = raise\n");
  int h = Open();
  int size = 0;
  ASSERT_EQ(lib.status(h, nullptr, &size), qvapi::kNeedBuffer);
  Bytes buf(size + 1);
  // The exception is caught by the guard around the call. Guarded's result then has no value, and
  // LastExceptionCode reports what was raised.
  auto r = seh::Guarded([&] { return lib.status(h, buf.data(), &size); });
  EXPECT_FALSE(r.has_value());
  EXPECT_EQ(seh::LastExceptionCode(), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
  EXPECT_EQ(calls.Lines().back(), "QVAPI.DLL QvGetStatus " + std::to_string(h) + " (2nd) => raise");
  // The library is still usable afterwards.
  scenario.Update(kScenario);
  // The same handle and buffer work once the raise is removed.
  EXPECT_EQ(lib.status(h, buf.data(), &size), 15);
}

TEST_F(VPrinter, CallLogPairsInitializeAndRelease) {
  // This second library is never initialised by the fixture.
  Lib second(L"QVAPI2.DLL");
  EXPECT_LT(second.release(), 0) << "release without initialize";
  int size = 0;
  EXPECT_LT(second.deviceId(qvapi::kNamePrinter, kPrinter, nullptr, &size), 0) << "not initialised";
  // The Initialize key in [Library] makes init return -5.
  scenario.Update(std::string(kScenario) + "[Library]\nInitialize = -5\n");
  EXPECT_EQ(second.init(), -5);
  EXPECT_LT(second.release(), 0) << "a failed initialize needs no release";
  std::vector<std::string> lines;
  for (const auto& line : calls.Lines())
    if (line.rfind("QVAPI2.DLL ", 0) == 0) lines.push_back(line);
  // Only QVAPI2.DLL lines are kept. Calls made before a successful init log -20, and the failed
  // init is logged with its result.
  EXPECT_EQ(lines,
            (std::vector<std::string>{"QVAPI2.DLL QvRelease => -20",
                                      "QVAPI2.DLL QvGetDeviceID 1 \"Test Printer\" (1st) => -20",
                                      "QVAPI2.DLL QvInitialize => -5", "QVAPI2.DLL QvRelease => -20"}));
}

TEST_F(VPrinter, BadScenarioTextIsReportedAndSkipped) {
  // Bad lines are mixed with good ones: DeviceID = MDL:OK; is 7 characters long, which is why size
  // is expected to be 7.
  std::string ini = "garbage without equals\n[Test Printer]\nStatus = 0G 11\nChannels = 4:0x10000\n"
                    "Fault.QvNoSuchCall = 1\nDeviceID = MDL:OK;\n";
  // 200001 is an odd count of digits, and 'A' is a hex digit.
  ini += "Status = " + std::string(200001, 'A') + "\n";  // long line, odd digit count
  // A section header with no closing bracket.
  ini += "[" + std::string(100000, 'x') + "\nChannels = 0x10000005:4\n";
  scenario.Update(ini);
  int size = 0;
  ASSERT_EQ(lib.deviceId(qvapi::kNamePrinter, kPrinter, nullptr, &size), qvapi::kNeedBuffer);
  EXPECT_EQ(size, 7) << "good keys still count";
  // The channel list with mode 0x10000 is rejected as a whole, so not even channel 4 opens.
  EXPECT_LT(Open(4), 0) << "a bad channel list leaves none";
  EXPECT_LT(Open(0x10000005), 0) << "a key after a broken section header belongs to no section";
  int warnings = 0;
  // Warnings are the call-log lines that contain " scenario ".
  for (const auto& line : calls.Lines()) warnings += line.find(" scenario ") != std::string::npos;
  EXPECT_EQ(warnings, 7);
}

// SNMPv1 GetRequest for command bytes, laid out as the monitor frames it.
Bytes SnmpGetRequest(const Bytes& command) {
  // Each length field is a single byte, so every length is m plus a fixed count.
  const uint8_t m = static_cast<uint8_t>(command.size());
  Bytes p = {0x30, uint8_t(m + 45), 0x02, 0x01, 0x00, 0x04, 0x06, 'p', 'u', 'b', 'l', 'i', 'c',
             0xA0, uint8_t(m + 32), 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00,
             0x30, uint8_t(m + 21), 0x30, uint8_t(m + 19), 0x06, uint8_t(m + 15),
             0x2B, 0x06, 0x01, 0x04, 0x01, 0xFF, 0x7F, 0x01, 0x02, 0x02, 0x2C, 0x01, 0x01, 0x02, 0x01};
  // The fixed prefix is 45 bytes. The command goes at offset 45 and two bytes follow, for a total
  // of 47 + m. The first length byte, m + 45, covers everything after the first two bytes.
  p.resize(45 + m + 2);
  std::copy(command.begin(), command.end(), p.begin() + 45);
  p[45 + m] = 0x05;  // NULL value
  p[46 + m] = 0x00;
  return p;
}

TEST_F(VPrinter, SnmpPrinterAnswersCommandsInAGetResponse) {
  // Net is marked for SNMP on channel 4, and its "st" reply is the two bytes 41 42.
  scenario.Update("[Net]\nChannels = 4:0x8007\nSnmp = 1\nReply.\"st\" = 41 42\n");
  int h = Open(4, "Net");
  ASSERT_GT(h, 0);
  const Bytes st = {'s', 't', 0x01, 0x00, 0x01};
  const Bytes req = SnmpGetRequest(st);
  ASSERT_EQ(lib.send(h, req.data(), static_cast<int>(req.size())), static_cast<int>(req.size()));
  std::string got = lib.Receive(h, 1000);
  // GetResponse: same request-id and object identifier, error 0, value 00 'A' 'B'.
  Bytes oid(req.begin() + 30, req.begin() + 30 + 20);
  Bytes bind = {0x30, uint8_t(2 + oid.size() + 5), 0x06, uint8_t(oid.size())};
  bind.insert(bind.end(), oid.begin(), oid.end());
  bind.insert(bind.end(), {0x04, 0x03, 0x00, 'A', 'B'});
  Bytes pdu = {0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, uint8_t(bind.size())};
  pdu.insert(pdu.end(), bind.begin(), bind.end());
  Bytes msg = {0x02, 0x01, 0x00, 0x04, 0x06, 'p', 'u', 'b', 'l', 'i', 'c', 0xA2, uint8_t(pdu.size())};
  msg.insert(msg.end(), pdu.begin(), pdu.end());
  // The expected reply is built from the inside out, so each single-byte length is the size of
  // what is already built.
  Bytes want = {0x30, uint8_t(msg.size())};
  want.insert(want.end(), msg.begin(), msg.end());
  EXPECT_EQ(Bytes(got.begin(), got.end()), want);

  // A command without a reply gets noSuchName (error-status 2).
  const Bytes xx = SnmpGetRequest({'x', 'x', 0x01, 0x00, 0x01});
  lib.send(h, xx.data(), static_cast<int>(xx.size()));
  got = lib.Receive(h, 1000);
  ASSERT_GT(got.size(), 24u);
  // Offsets 15 to 23 of the reply hold three short integers: request-id 1, error-status 2 and
  // error-index 1.
  EXPECT_EQ(Bytes(got.begin() + 15, got.begin() + 24), (Bytes{0x02, 0x01, 0x01, 0x02, 0x01, 0x02, 0x02, 0x01, 0x01}));
}

}  // namespace

// The genuine-cartridge check on the virtual printer's sample printers:
// PrGetPrinterStatus2 without and with the cartridge byte, per route (the
// status's own flags, the chip answers on a local port, the chip answers in
// SNMP frames on the network printer), PrCheckGenuineCartridgeW per route
// (its wait window included), and the process's handles and GDI objects
// before and after a run of checks.
//   genuine_bench [ROUNDS] [CHECKS]
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <functional>
#include <string>

#include "benchclock.h"
#include "core/include/monicore.h"
#include "tests/support/cartridge_replies.h"
#include "tests/support/gui_harness.h"
#include "tests/support/vprinter_fixture.h"

namespace {

using StatusQuery = LONG(WINAPI*)(LPCWSTR, HGLOBAL*, BYTE*);
using StatusRelease = void(WINAPI*)(HGLOBAL);
using GenuineCheck = LONG(WINAPI*)(LPCWSTR, GenuineCheckResult*, void*, DWORD*);

const wchar_t kLocal[] = L"Sample Inkjet Local";
const wchar_t kNetwork[] = L"Sample Inkjet Network";

std::string GenuineChips() {
  return "Reply.69 69 02 00 01 01 = " + stmtest::ChipReplyHex("01", "SXGENUINE") + "\nReply.69 69 02 00 01 10 = " +
         stmtest::ChipReplyHex("01", "SX-INK") + "\n";
}

struct Route {
  const char* name;
  const wchar_t* printer;
  std::string scenario;
};

Route FlagsRoute() {
  return {"flags (local)", kLocal,
          "[Sample Inkjet Local]\nDeviceID=MFG:SAMPLE;CMD:ESCPL2,BDC;MDL:SX-100;CLS:PRINTER;\n"
          "Channels=0x10000005:0x0007\nStatus=" + stmtest::CartridgeStatusHex(2, 3, 0) + "\n"};
}

Route ChipLocalRoute() {
  return {"chip, local port", kLocal,
          "[Sample Inkjet Local]\nDeviceID=MFG:SAMPLE;CMD:ESCPL2,BDC;MDL:SX-100;CLS:PRINTER;\n"
          "Channels=0x10000005:0x0007\nStatus=" + stmtest::CartridgeStatusHex(2, 3, -1) + "\n" + GenuineChips()};
}

Route ChipNetworkRoute() {
  return {"chip, network (SNMP)", kNetwork,
          "[Sample Inkjet Network]\nDeviceID=MFG:SAMPLE;CMD:ESCPL2,BDC,D4;MDL:SX-100;CLS:PRINTER;\n"
          "Channels=4:0x8007\nSnmp=1\nReply.\"st\" = \"@BDC ST2\" 0D 0A 03 00 01 01 04\nStatus=" +
              stmtest::CartridgeStatusHex(2, 3, -1) + "\n" + GenuineChips()};
}

// Milliseconds per call over `rounds` calls; `failures` counts the calls
// that did not give the expected answer.
double PerCall(int rounds, const std::function<bool()>& call, int& failures) {
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  for (int i = 0; i < rounds; ++i)
    if (!call()) ++failures;
  QueryPerformanceCounter(&end);
  return 1000.0 * Seconds(start, end) / rounds;
}

DWORD HandleCount() {
  DWORD count = 0;
  GetProcessHandleCount(GetCurrentProcess(), &count);
  return count;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int rounds = argc > 1 && _wtoi(argv[1]) > 0 ? _wtoi(argv[1]) : 20;
  const int checks = argc > 2 && _wtoi(argv[2]) > 0 ? _wtoi(argv[2]) : 100;
  stmtest::gui::EnterTestDesktop();  // the export's wait window shows there

  HMODULE core = LoadLibraryExW(L"monicore.dll", nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (core == nullptr) {
    std::fprintf(stderr, "cannot load monicore.dll\n");
    return 1;
  }
  auto query = reinterpret_cast<StatusQuery>(GetProcAddress(core, "PrGetPrinterStatus2"));
  auto release = reinterpret_cast<StatusRelease>(GetProcAddress(core, "PrReleasePrinterStatus"));
  auto check = reinterpret_cast<GenuineCheck>(GetProcAddress(core, "PrCheckGenuineCartridgeW"));
  if (query == nullptr || release == nullptr || check == nullptr) return 1;

  // A status query; `cartridge` null asks for no judgement. Right when the
  // reply came and, asked for, the cartridges passed (2).
  auto status = [&](const wchar_t* printer, bool withByte) {
    HGLOBAL buffer = nullptr;
    BYTE cartridge = 0;
    const LONG result = query(printer, &buffer, withByte ? &cartridge : nullptr);
    if (buffer != nullptr) release(buffer);
    return result > 0 && (!withByte || cartridge == 2);
  };
  auto genuine = [&](const wchar_t* printer) {
    GenuineCheckResult result{};
    GenuineCheckDetail detail{};
    DWORD size = sizeof(detail);
    return check(printer, &result, &detail, &size) == 0 && result.logoError == 0;
  };

  std::printf("rounds per figure: %d\n", rounds);
  stmtest::ScopedScenario scenario(FlagsRoute().scenario);
  int failures = 0;
  status(kLocal, true);  // libraries and spooler warmed up
  const double plain = PerCall(rounds, [&] { return status(kLocal, false); }, failures);
  std::printf("PrGetPrinterStatus2 without the cartridge byte:   %8.1f ms\n", plain);
  for (const Route& route : {FlagsRoute(), ChipLocalRoute(), ChipNetworkRoute()}) {
    scenario.Update(route.scenario);
    const double withByte = PerCall(rounds, [&] { return status(route.printer, true); }, failures);
    std::printf("PrGetPrinterStatus2 with the byte, %-22s %8.1f ms\n", (std::string(route.name) + ":").c_str(),
                withByte);
  }
  for (const Route& route : {FlagsRoute(), ChipLocalRoute(), ChipNetworkRoute()}) {
    scenario.Update(route.scenario);
    const double export_ = PerCall(rounds, [&] { return genuine(route.printer); }, failures);
    std::printf("PrCheckGenuineCartridgeW, %-31s %8.1f ms\n", (std::string(route.name) + ":").c_str(), export_);
  }
  std::printf("calls that did not answer as expected: %d\n", failures);

  // What a run of checks leaves behind, after one of each kind has made
  // what is made once.
  for (const Route& route : {FlagsRoute(), ChipLocalRoute()}) {
    scenario.Update(route.scenario);
    genuine(route.printer);
    status(route.printer, true);
    (void)stmtest::gui::WaitIdle(1000);  // nothing left to paint, or as far as it got
    const DWORD handlesBefore = HandleCount();
    const int gdiBefore = stmtest::gui::GdiObjectCount();
    failures = 0;
    for (int i = 0; i < checks; ++i) {
      if (!genuine(route.printer)) ++failures;
      if (!status(route.printer, true)) ++failures;
    }
    (void)stmtest::gui::WaitIdle(1000);  // nothing left to paint, or as far as it got
    const DWORD handlesAfter = HandleCount();
    std::printf("%d checks and %d status queries with the byte, %s: handles %lu -> %lu%s, GDI objects %d -> %d"
                " (%d failed)\n",
                checks, checks, route.name, handlesBefore, handlesAfter,
                handlesBefore == 0 ? " (not counted by this system)" : "", gdiBefore, stmtest::gui::GdiObjectCount(),
                failures);
  }
  FreeLibrary(core);
  return 0;
}

// Meters that outlive their owner and meters that stop together: the keeper
// of a file-port job lets go of its meter and module whenever the meter's
// worker ends, and a meter's Destroy returns whatever other meters do to the
// process-wide stop flag meanwhile.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/progress/progresskeeper.h"
#include "core/progress/progressmeter.h"
#include "foundation/scopedwin.h"
#include "tests/progress/pmtest_util.h"

namespace {

using pmtest::CEngine;
using pmtest::CFakeSpooler;
using pmtest::CHostFiles;
using pmtest::CNotifySink;

// Stands for the module a keeper holds: loaded by nobody else in the tests'
// process, so it is unloaded exactly when the keeper gives it back.
constexpr wchar_t kToken[] = L"pmif_lacking.dll";

std::string Job(int done) {
  return "[Job1]\nWinJobId = 7\nStatus = 0\nSheets = 1, 3\nPages = 1, 6\nWait = 0x4\nDone = " + std::to_string(done) +
         "\n";
}

// A meter for job 7 as the file-port keeper gets it, with the token module.
// The spooler outlives every meter that may still use it.
bool HandToKeeper() {
  static CFakeSpooler spooler;
  auto meter = std::make_unique<CProgressMeter>();
  if (meter->Initialize(L"Sample Inkjet Local", L"SXPORT:") != 1) return false;
  meter->SetSpoolerForTesting(&spooler);
  meter->SetAutoClearMask(~0ull);
  if (!meter->AddPMJob(7, 0)) return false;
  CScopedModule token(LoadLibraryW(kToken));
  if (!token) return false;
  return KeepUntilDone(std::move(meter), std::move(token));
}

bool TokenReleased(CNotifySink& waiter) {
  return waiter.WaitUntil([] { return GetModuleHandleW(kToken) == nullptr; });
}

TEST(ProgressKeeper, LetsGoOnceTheJobIsDone) {
  CHostFiles files(Job(0));
  CNotifySink waiter;
  ASSERT_EQ(nullptr, GetModuleHandleW(kToken));
  ASSERT_TRUE(HandToKeeper());
  // The keeper's meter clears the host's wait reason by itself.
  ASSERT_TRUE(waiter.WaitUntil([&] { return !files.Find({"VEMA_SetJobInfo", "info=203"}).empty(); }));
  EXPECT_NE(nullptr, GetModuleHandleW(kToken)) << "held while the job runs";
  files.Update(Job(1));
  EXPECT_TRUE(TokenReleased(waiter));
}

TEST(ProgressKeeper, LetsGoWhenAnotherMeterIsDestroyed) {
  CHostFiles files(Job(0));
  CNotifySink waiter;
  ASSERT_TRUE(HandToKeeper());
  ASSERT_TRUE(waiter.WaitUntil([&] { return !files.Find({"VEMA_Open", "job=7", "=> 1"}).empty(); }));
  // The status window's meter goes: every meter of the process stops, the
  // keeper's with its job still listed.
  CEngine other;
  other.meter.Destroy();
  EXPECT_TRUE(TokenReleased(waiter));
}

// A spooler whose job lookup holds the worker until released, once armed.
class CHoldingSpooler : public CFakeSpooler {
 public:
  std::vector<DWORD> FindGoneJobs(const std::wstring& printer, const std::vector<DWORD>& jobIds) override {
    if (WaitForSingleObject(m_armed.Get(), 0) == WAIT_OBJECT_0) {
      ResetEvent(m_armed.Get());
      SetEvent(m_entered.Get());
      WaitForSingleObject(m_release.Get(), INFINITE);
    }
    return CFakeSpooler::FindGoneJobs(printer, jobIds);
  }
  void Arm() { SetEvent(m_armed.Get()); }
  bool WaitEntered() { return WaitForSingleObject(m_entered.Get(), 15000) == WAIT_OBJECT_0; }
  void Release() { SetEvent(m_release.Get()); }

 private:
  CScopedHandle m_armed{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  CScopedHandle m_entered{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  CScopedHandle m_release{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

DWORD WINAPI DestroyOnThread(void* meter) {
  static_cast<CProgressMeter*>(meter)->Destroy();
  return 0;
}

TEST(ProgressMeterStop, DestroyReturnsThoughAMeterBuiltMeanwhileClearsTheFlag) {
  CHostFiles files("");  // the host never has job 12: the worker retries every second
  CHoldingSpooler spooler;
  CNotifySink sink;
  CProgressMeter meter;
  ASSERT_EQ(1, pmtest::StartMeter(meter, L"Sample Inkjet Local", spooler, sink));
  spooler.Arm();
  ASSERT_TRUE(meter.AddPMJob(12, 1));
  ASSERT_TRUE(spooler.WaitEntered());

  CScopedThread destroyer(CreateThread(nullptr, 0, DestroyOnThread, &meter, 0, nullptr));
  ASSERT_TRUE(destroyer);
  ASSERT_TRUE(sink.WaitUntil([] { return CProgressMeter::IsStopping(); }));
  CProgressMeter newcomer;  // clears the process-wide flag while Destroy waits
  EXPECT_FALSE(CProgressMeter::IsStopping());
  spooler.Release();
  const bool returned = WaitForSingleObject(destroyer.Get(), 15000) == WAIT_OBJECT_0;
  EXPECT_TRUE(returned) << "Destroy still waits for its worker";
  if (!returned) {
    spooler.MarkGone(12);  // the list runs empty and the worker ends after all
    WaitForSingleObject(destroyer.Get(), INFINITE);
  }
}

}  // namespace

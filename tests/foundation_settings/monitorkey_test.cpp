// Monitoring keys in the real per-user registry, for test printers installed
// into the spooler. Other entries below the target keys are left alone: the
// tests find free indexes instead of assuming an empty key.
#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "foundation/drvfiles.h"
#include "foundation/monitorkey.h"
#include "foundation/scopedwin.h"
#include "foundation/settings.h"
#include "tests/foundation_settings/sfs_fixture.h"

namespace {

using sfs::PrinterName;

// Fixture that removes every target entry named after any test printer before and after each test,
// along with the entries made by hand through Make. It also clears the printer-module record, so
// PrnCalls() counts only the calls made within one test.
class MonitorKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sfs::EnsureDrivers());
    for (int i = 0; i < sfs::kPrinterCount; ++i) sfs::DeleteEntriesNamed(kPrinterTargetKey, PrinterName(i));
    sfs::ResetPrnRecord();
  }
  void TearDown() override {
    for (const std::wstring& path : m_made) sfs::DeleteKey(path);
    for (int i = 0; i < sfs::kPrinterCount; ++i) sfs::DeleteEntriesNamed(kPrinterTargetKey, PrinterName(i));
    sfs::ResetPrnRecord();
  }
  // The identity points into `printer`; use it within the full expression.
  static CPrinterIdentity Who(const std::wstring& printer, const wchar_t* model = sfs::kModel) {
    // Fields in order are printer, driver, port and model, with nullptr for the last one.
    return CPrinterIdentity{printer.c_str(), sfs::kDriver, sfs::kPort, model, nullptr};
  }
  // Each path from MakeEntry is recorded so TearDown deletes it even when the test stops early.
  std::wstring Make(const wchar_t* target, unsigned index, const wchar_t* name) {
    m_made.push_back(sfs::MakeEntry(target, index, name));
    return m_made.back();
  }

  std::vector<std::wstring> m_made;  // entries made by hand, removed afterwards
};

TEST_F(MonitorKeyTest, EntryIsCreatedOnceAndFoundWithoutRegardToCase) {
  const std::wstring printer = PrinterName(0);
  wchar_t path[kMaxText];
  bool created = false;
  // The first lookup for a fresh printer creates the entry.
  ASSERT_TRUE(GetPrinterMonitorKey(Who(printer), path, kMaxText, &created));
  EXPECT_TRUE(created);
  const std::wstring entry = path;
  // The entry path is the target key, a backslash, 'P' and 16 further characters, hence a length
  // of wcslen(kPrinterTargetKey) + 2 + 16.
  ASSERT_EQ(entry.rfind(std::wstring(kPrinterTargetKey) + L"\\P", 0), 0u) << entry;
  EXPECT_EQ(entry.size(), wcslen(kPrinterTargetKey) + 2 + 16);
  // A new entry starts with its Name, Setting 0 and Timer 10.
  EXPECT_EQ(sfs::ReadText(entry, L"Name"), printer);
  EXPECT_EQ(sfs::ReadDword(entry, L"Setting"), 0u);
  EXPECT_EQ(sfs::ReadDword(entry, L"Timer"), 10u);

  // The printer module wrote the defaults: called once, with the names and no data file.
  EXPECT_EQ(sfs::PrnCalls(), 1u);
  EXPECT_EQ(sfs::PrnArg(L"Printer"), printer);
  EXPECT_EQ(sfs::PrnArg(L"Driver"), sfs::kDriver);
  EXPECT_EQ(sfs::PrnArg(L"Port"), sfs::kPort);
  EXPECT_EQ(sfs::PrnArg(L"Model"), sfs::kModel);
  EXPECT_EQ(sfs::PrnDataFileGiven(), 0u);
  // The printer module is loaded only for the call and is gone again afterwards.
  EXPECT_EQ(GetModuleHandleW((sfs::DriverDir() + L"\\sfs_prn.dll").c_str()), nullptr);  // unloaded again

  // A lowercase copy of the name checks that lookups ignore case.
  std::wstring lower = printer;
  for (wchar_t& c : lower) c = towlower(c);
  for (const std::wstring& name : {printer, lower}) {
    ASSERT_TRUE(GetPrinterMonitorKey(Who(name), path, kMaxText, &created)) << name;
    EXPECT_FALSE(created);
    EXPECT_EQ(path, entry);
    // false as the second argument searches below the printer target key.
    EXPECT_EQ(GetTargetPrnKey(name.c_str(), false, path, kMaxText), kTargetFound);
    EXPECT_EQ(path, entry);
  }
  // Finding an existing entry never calls the module again and never adds a second entry.
  EXPECT_EQ(sfs::PrnCalls(), 1u);
  EXPECT_EQ(sfs::EntriesNamed(kPrinterTargetKey, printer).size(), 1u);

  EXPECT_EQ(GetTargetPrnKey(L"SFS No Such Printer", false, path, kMaxText), kTargetMissing);
  // A buffer of 10 characters cannot hold the path: the result is kTargetPathTooLong and the
  // buffer is left empty.
  EXPECT_EQ(GetTargetPrnKey(printer.c_str(), false, path, 10), kTargetPathTooLong);
  EXPECT_STREQ(path, L"");
}

// Entries are numbered by index, and a new entry takes the lowest index not in use, filling gaps
// left by others.
TEST_F(MonitorKeyTest, LowestFreeIndexIsTaken) {
  // Whatever entries others have: an entry at the lowest free index, a gap
  // at the next free one, an entry at the free one after that.
  const unsigned first = sfs::LowestFreeIndex(kPrinterTargetKey);
  Make(kPrinterTargetKey, first, PrinterName(1).c_str());
  // gap is the next free index after first and stays empty. after is the free index past gap and
  // is occupied. For example, with 0 to 2 used by others and 4 and 5 free: first 3, gap 4, after
  // 5.
  const unsigned gap = sfs::LowestFreeIndex(kPrinterTargetKey, first + 1);
  const unsigned after = sfs::LowestFreeIndex(kPrinterTargetKey, gap + 1);
  Make(kPrinterTargetKey, after, PrinterName(2).c_str());

  wchar_t path[kMaxText];
  // The new entry fills the gap, not the slot after the highest index.
  EXPECT_EQ(CreateTargetPrnKey(Who(PrinterName(3)), false, path, kMaxText), kEntryCreated);
  EXPECT_EQ(path, sfs::EntryPath(kPrinterTargetKey, gap));
  // next is computed past gap, so it skips the now occupied after.
  const unsigned next = sfs::LowestFreeIndex(kPrinterTargetKey, gap + 1);
  EXPECT_EQ(CreateTargetPrnKey(Who(PrinterName(4)), false, path, kMaxText), kEntryCreated);
  EXPECT_EQ(path, sfs::EntryPath(kPrinterTargetKey, next));
  EXPECT_EQ(sfs::ReadText(path, L"Name"), PrinterName(4));
}

// One creation sweeps every stale entry below the printer target key and then reuses the lowest
// freed index.
TEST_F(MonitorKeyTest, EveryStaleEntryGoesInOnePass) {
  const std::wstring gone = L"SFS Printer That Was Deleted";
  // Four neighbouring stale entries: printer gone, empty Name, no Name, Name
  // of the wrong type; then one whose printer exists.
  const unsigned at = sfs::LowestFreeIndex(kPrinterTargetKey);
  unsigned index[5];
  index[0] = at;
  // Five free indexes in a row, each the lowest free one past the one before.
  for (int i = 1; i < 5; ++i) index[i] = sfs::LowestFreeIndex(kPrinterTargetKey, index[i - 1] + 1);
  std::vector<std::wstring> stale = {Make(kPrinterTargetKey, index[0], gone.c_str()),
                                     Make(kPrinterTargetKey, index[1], L""),
                                     Make(kPrinterTargetKey, index[2], nullptr),
                                     Make(kPrinterTargetKey, index[3], nullptr)};
  {
    CRegistryKey key;
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, stale[3].c_str(), kRegFullAccess));
    // Name is written as a DWORD, a value of the wrong type, to make this entry stale.
    ASSERT_TRUE(key.WriteDword(L"Name", 1));
    CRegistryKey below;
    // The Notify subkey checks that deleting a stale entry also removes the keys below it.
    ASSERT_TRUE(below.Create(key.Handle(), L"Notify"));  // removed with the entry
  }
  // PrinterName(5) names an existing printer, so this entry must survive.
  const std::wstring kept = Make(kPrinterTargetKey, index[4], PrinterName(5).c_str());
  // Below VENTarget only a missing or empty Name counts.
  const unsigned venAt = sfs::LowestFreeIndex(kPortTargetKey);
  const std::wstring venEmpty = Make(kPortTargetKey, venAt, L"");
  const std::wstring venPort = Make(kPortTargetKey, sfs::LowestFreeIndex(kPortTargetKey, venAt + 1), L"SFSGONE9:");

  wchar_t path[kMaxText];
  // A single create call does the whole sweep.
  ASSERT_EQ(CreateTargetPrnKey(Who(PrinterName(6)), false, path, kMaxText), kEntryCreated);
  // The new entry takes the first freed index; the other stale ones are gone.
  EXPECT_EQ(path, stale[0]);
  EXPECT_EQ(sfs::ReadText(stale[0], L"Name"), PrinterName(6));
  for (size_t i = 1; i < stale.size(); ++i) EXPECT_FALSE(sfs::KeyExists(stale[i])) << stale[i];
  EXPECT_TRUE(sfs::KeyExists(kept));
  EXPECT_FALSE(sfs::KeyExists(venEmpty));
  EXPECT_TRUE(sfs::KeyExists(venPort));
}

TEST_F(MonitorKeyTest, EmptyPortTargetIsPassedOver) {
  CRegistryKey ven;
  ASSERT_TRUE(ven.Create(HKEY_CURRENT_USER, kPortTargetKey));
  // The test needs an empty port target key, so it is skipped when others keep entries there.
  if (!ven.SubKeyName(0).empty()) GTEST_SKIP() << "VENTarget holds entries of others";
  wchar_t path[kMaxText];
  // An empty port target key does not block creation, and the key itself is left in place.
  EXPECT_EQ(CreateTargetPrnKey(Who(PrinterName(0)), false, path, kMaxText), kEntryCreated);
  EXPECT_EQ(sfs::ReadText(path, L"Name"), PrinterName(0));
  EXPECT_TRUE(sfs::KeyExists(kPortTargetKey));
}

TEST_F(MonitorKeyTest, PortOnlyPrinterIsKeyedByPort) {
  const std::wstring port = L"SFSPORT7:";
  // Removes entries for this port left over from earlier runs.
  sfs::DeleteEntriesNamed(kPortTargetKey, port);
  // With an empty printer name the entry is keyed by the port, below the port target key.
  CPrinterIdentity who{L"", sfs::kDriver, port.c_str(), sfs::kModel, nullptr};
  wchar_t path[kMaxText];
  bool created = false;
  ASSERT_TRUE(GetPrinterMonitorKey(who, path, kMaxText, &created));
  m_made.push_back(path);
  EXPECT_EQ(std::wstring(path).rfind(std::wstring(kPortTargetKey) + L"\\P", 0), 0u) << path;
  EXPECT_EQ(sfs::ReadText(path, L"Name"), port);
  // true as the second argument searches below the port target key, and only there is the port
  // entry found.
  EXPECT_EQ(GetTargetPrnKey(port.c_str(), true, path, kMaxText), kTargetFound);
  EXPECT_EQ(GetTargetPrnKey(port.c_str(), false, path, kMaxText), kTargetMissing);

  // Without a printer name or a port there is nothing to key an entry by, so the lookup fails.
  CPrinterIdentity nobody{L"", sfs::kDriver, L"", sfs::kModel, nullptr};
  EXPECT_FALSE(GetPrinterMonitorKey(nobody, path, kMaxText, &created));
}

TEST_F(MonitorKeyTest, PrinterModuleDecidesTheResultOnceTheEntryExists) {
  // The module's result is returned as it is. Models whose module cannot be loaded, or lacks the
  // export, map to kEntryNoModule or kEntryNoExport.
  struct Case {
    const wchar_t* model;
    DWORD moduleResult;
    int want;
  } cases[] = {
      {sfs::kModel, 0, kEntryCreated},
      {sfs::kModel, 7, 7},                    // the module's own answer
      {L"SFS-NOMOD", 0, kEntryNoModule},      // PrnDll names no file
      {L"SFS-NOEXP", 0, kEntryNoExport},      // a module without the export
      {L"SFS-BAD", 0, kEntryNoModule},        // a file that is no module
      {L"SFS-NOSUCHMODEL", 0, kEntryNoModule},
  };
  const std::wstring printer = PrinterName(7);
  for (const Case& c : cases) {
    // Sets the value the test printer module will return.
    sfs::SetPrnResult(c.moduleResult);
    wchar_t path[kMaxText];
    EXPECT_EQ(CreateTargetPrnKey(Who(printer, c.model), false, path, kMaxText), c.want) << c.model;
    // The entry is created before the module runs and is never rolled back.
    EXPECT_EQ(sfs::ReadText(path, L"Name"), printer) << c.model;  // the entry stays either way
    bool created = true;
    // The entry is deleted so the next lookup creates it again. That lookup still succeeds in
    // every case, but reports created only when the module's result was kEntryCreated.
    sfs::DeleteEntriesNamed(kPrinterTargetKey, printer);
    ASSERT_TRUE(GetPrinterMonitorKey(Who(printer, c.model), path, kMaxText, &created));
    EXPECT_EQ(created, c.want == kEntryCreated) << c.model;
    sfs::DeleteEntriesNamed(kPrinterTargetKey, printer);
  }
  wchar_t path[kMaxText];
  // A printer name of kMaxText characters cannot be stored, giving kEntryNameFailed.
  EXPECT_EQ(CreateTargetPrnKey(Who(std::wstring(kMaxText, L'x')), false, path, kMaxText), kEntryNameFailed);
}

// The driver's printer module runs without the entries' lock: while it
// works, the lock is free and other callers find and create entries.
TEST_F(MonitorKeyTest, ThePrinterModuleRunsWithoutTheEntryLock) {
  // The test reads SfsPrnHold_in to learn that the module has been entered, and signals SfsPrnHold
  // to let it finish. The record below gives the module the name of that release event.
  CScopedHandle entered(CreateEventW(nullptr, TRUE, FALSE, L"SfsPrnHold_in"));
  CScopedHandle release(CreateEventW(nullptr, TRUE, FALSE, L"SfsPrnHold"));
  {
    CRegistryKey record;
    ASSERT_TRUE(record.Create(HKEY_CURRENT_USER, L"Software\\VELMO\\TeskTest\\SfsPrn"));
    ASSERT_TRUE(record.WriteString(L"Hold", L"SfsPrnHold"));
  }
  const std::wstring held = PrinterName(7);
  bool created = false;
  // This thread's lookup creates an entry and blocks inside the module until release is set.
  std::thread creating([&] {
    wchar_t path[kMaxText];
    GetPrinterMonitorKey(Who(held), path, kMaxText, &created);
  });
  const bool inside = WaitForSingleObject(entered.Get(), 15000) == WAIT_OBJECT_0;
  bool lockFree = false;
  wchar_t other[kMaxText] = {};
  if (inside) {
    // Made here when no holder has it open.
    CScopedHandle mutex(CreateMutexW(nullptr, FALSE, kEntryLockName));
    // A zero timeout probes the lock without waiting. Ownership means no one else holds it during
    // the module call.
    const DWORD wait = mutex ? WaitForSingleObject(mutex.Get(), 0) : WAIT_FAILED;
    lockFree = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;  // abandoned: its holder is gone
    if (lockFree) ReleaseMutex(mutex.Get());
    // A lookup from this thread completes while the module is still running.
    EXPECT_EQ(kTargetMissing, GetTargetPrnKey(PrinterName(6).c_str(), false, other, kMaxText));
  }
  // Release and join come before any ASSERT, so the thread is never left blocked and is never
  // destroyed while still joinable.
  SetEvent(release.Get());
  creating.join();
  ASSERT_TRUE(inside) << "the module was not called";
  EXPECT_TRUE(lockFree) << "the lock was held across the module's call";
  EXPECT_TRUE(created);
  EXPECT_EQ(1u, sfs::EntriesNamed(kPrinterTargetKey, held).size());
}

TEST_F(MonitorKeyTest, NotifyAndEntryDefaultsComeFromTheModelSection) {
  stmtest::ScratchDir dir{sfs::kScratchPrefix};
  // In M1 the four item names written are 012, 011, 009 and 020; " -1" is stored as 0xFFFFFFFF.
  // ITEM05 and ITEM501 are not written, and they expect the same value as an item in an empty
  // Notify key below.
  const std::wstring models = dir.Write(L"models.ini",
                                        "[M1]\r\nSoundNotifyEnable=1\r\nTrayIconSelected=3\r\n"
                                        "ITEMNUM=4\r\nITEM012=1\r\nITEM05=4\r\nXITEM011=7\r\n"
                                        "ITEM009= -1\r\nITEM10x=1\r\nITEM020=2\r\nITEM501=1\r\n"
                                        "[M0]\r\nITEMNUM=0\r\nITEM012=1\r\n");
  const std::wstring entry = Make(kPrinterTargetKey, sfs::LowestFreeIndex(kPrinterTargetKey), PrinterName(0).c_str());
  const std::wstring notify = entry + L"\\Notify";

  // A new Notify key takes every item up to ITEMNUM of them.
  ASSERT_EQ(WriteEntryDefaults(entry.c_str(), L"M1", models.c_str()), 0);
  EXPECT_EQ(sfs::ReadDword(entry, L"SoundNotifyEnable"), 1u);
  EXPECT_EQ(sfs::ReadDword(entry, L"TrayIconEnable"), 0u);  // absent in the section
  EXPECT_EQ(sfs::ReadDword(entry, L"TrayIconSelected"), 3u);
  struct Item {
    const wchar_t* name;
    DWORD value;
  } items[] = {{L"012", 1}, {L"011", 7}, {L"009", 0xFFFFFFFF}, {L"020", 2}, {L"501", 0xDEADBEEF}, {L"05", 0xDEADBEEF}};
  for (const Item& item : items) EXPECT_EQ(sfs::ReadDword(notify, item.name), item.value) << item.name;

  // An existing Notify key keeps the user's values and gets the missing ones;
  // a value of the wrong type counts as missing. The entry's own switches
  // are written again.
  {
    CRegistryKey key;
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, notify.c_str(), kRegFullAccess));
    key.WriteDword(L"012", 0);
    key.DeleteValue(L"011");
    key.WriteString(L"020", L"0");
    CRegistryKey e;
    ASSERT_TRUE(e.Open(HKEY_CURRENT_USER, entry.c_str(), kRegFullAccess));
    e.WriteDword(L"SoundNotifyEnable", 0);
  }
  // The second write keeps the user's 012=0, restores the deleted 011 and replaces the string 020
  // with DWORD 2. It also sets SoundNotifyEnable back to 1.
  ASSERT_EQ(WriteEntryDefaults(entry.c_str(), L"M1", models.c_str()), 0);
  EXPECT_EQ(sfs::ReadDword(notify, L"012"), 0u);
  EXPECT_EQ(sfs::ReadDword(notify, L"011"), 7u);
  EXPECT_EQ(sfs::ReadDword(notify, L"020"), 2u);
  EXPECT_EQ(sfs::ReadDword(entry, L"SoundNotifyEnable"), 1u);

  // ITEMNUM 0 creates the Notify key and nothing in it.
  const std::wstring other = Make(kPrinterTargetKey, sfs::LowestFreeIndex(kPrinterTargetKey), PrinterName(1).c_str());
  // WriteNotifyDefaults alone creates the Notify key even when ITEMNUM is 0.
  EXPECT_EQ(WriteNotifyDefaults(other.c_str(), L"M0", models.c_str()), 0);
  EXPECT_TRUE(sfs::KeyExists(other + L"\\Notify"));
  EXPECT_EQ(sfs::ReadDword(other + L"\\Notify", L"012"), 0xDEADBEEFu);

  // An entry that does not exist gives 1 and is not created.
  EXPECT_EQ(WriteEntryDefaults((std::wstring(kPrinterTargetKey) + L"\\PNoSuchEntry").c_str(), L"M1", models.c_str()),
            1);
}

TEST_F(MonitorKeyTest, ValueShortcutsUseOnlyAnExistingEntry) {
  // A free index, so this path names no entry.
  const std::wstring missing = sfs::EntryPath(kPrinterTargetKey, sfs::LowestFreeIndex(kPrinterTargetKey));
  const BYTE reply[] = {0x40, 0x42, 0x44, 0x53, 0x54};
  // Writes to a missing entry fail and do not create it.
  EXPECT_FALSE(StoreStatusReply(missing.c_str(), reply, sizeof reply, 4));
  EXPECT_FALSE(WriteComStatus(missing.c_str(), 1));
  EXPECT_FALSE(sfs::KeyExists(missing));
  DWORD comStatus = 0, popup = 9, sound = 9;
  EXPECT_FALSE(ReadComStatus(missing.c_str(), &comStatus));
  // A failed read still sets both outputs to 0, overwriting the 9s.
  EXPECT_FALSE(ReadNotifySettings(missing.c_str(), 12, &popup, &sound));
  EXPECT_EQ(popup, 0u);
  EXPECT_EQ(sound, 0u);

  const std::wstring entry = Make(kPrinterTargetKey, sfs::LowestFreeIndex(kPrinterTargetKey), PrinterName(0).c_str());
  ASSERT_TRUE(ReadComStatus(entry.c_str(), &comStatus));
  EXPECT_EQ(comStatus, 2u);  // missing
  // The fourth argument is stored as the entry's Channel value.
  ASSERT_TRUE(StoreStatusReply(entry.c_str(), reply, sizeof reply, 0x10000005));
  ASSERT_TRUE(WriteComStatus(entry.c_str(), 5));
  ASSERT_TRUE(ReadComStatus(entry.c_str(), &comStatus));
  EXPECT_EQ(comStatus, 5u);
  CRegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, entry.c_str(), kRegFullAccess));
  EXPECT_EQ(key.ReadStatus(), std::vector<BYTE>(reply, reply + sizeof reply));
  EXPECT_EQ(key.ReadDword(L"Channel", 0), 0x10000005u);

  // Without a Notify key the sound is SoundNotifyEnable and there is no pop-up.
  key.WriteDword(L"SoundNotifyEnable", 1);
  ASSERT_TRUE(ReadNotifySettings(entry.c_str(), 12, &popup, &sound));
  EXPECT_EQ(popup, 0u);
  EXPECT_EQ(sound, 1u);
  CRegistryKey notify;
  ASSERT_TRUE(notify.Create(key.Handle(), L"Notify"));
  notify.WriteDword(L"012", 1);
  notify.WriteDword(L"009", 0);
  struct Case {
    DWORD soundEnable;
    int notifyClass;
    DWORD popup, sound;
  } cases[] = {{1, 12, 1, 1}, {0, 12, 1, 0}, {1, 9, 0, 0}, {1, 501, 0, 0}};
  for (const Case& c : cases) {
    key.WriteDword(L"SoundNotifyEnable", c.soundEnable);
    ASSERT_TRUE(ReadNotifySettings(entry.c_str(), c.notifyClass, &popup, &sound));
    EXPECT_EQ(popup, c.popup) << c.notifyClass << " " << c.soundEnable;
    EXPECT_EQ(sound, c.sound) << c.notifyClass << " " << c.soundEnable;
  }
}

TEST_F(MonitorKeyTest, StatusMonitoringSetOnlyWhenPrinterDataIsOne) {
  const std::wstring printer = PrinterName(0);
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  // Full access is needed to write printer data.
  ASSERT_TRUE(OpenPrinterW(const_cast<wchar_t*>(printer.c_str()), &h, &all));
  wchar_t value[] = L"STMSetting";
  // Wine has no DeletePrinterData: the printers are fresh, and this one
  // never gets the value.
  EXPECT_FALSE(IsStatusMonitoringSet(PrinterName(1).c_str()));
  struct Case {
    DWORD type;
    DWORD data;
    DWORD size;
    bool set;
  } cases[] = {{REG_DWORD, 1, 4, true}, {REG_DWORD, 2, 4, false}, {REG_DWORD, 0, 4, false},
               {REG_BINARY, 1, 4, false}, {REG_DWORD, 1, 2, false}};
  for (const Case& c : cases) {
    ASSERT_EQ(SetPrinterDataW(h, value, c.type, reinterpret_cast<BYTE*>(const_cast<DWORD*>(&c.data)), c.size),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(IsStatusMonitoringSet(printer.c_str()), c.set) << c.type << " " << c.data << " " << c.size;
  }
  ClosePrinter(h);
  // A printer that cannot be opened is reported as set.
  EXPECT_TRUE(IsStatusMonitoringSet(L"SFS No Such Printer"));  // cannot be opened
}

// Processes that find or create entries at the same moment: two for
// different printers each get an entry of their own; two for the same
// printer share one.
TEST_F(MonitorKeyTest, ProcessesCreatingAtOnceGetOneEntryPerPrinter) {
  stmtest::ScratchDir dir{sfs::kScratchPrefix};
  // Three signals on ready are awaited before go is set, so all three children start their lookups
  // together.
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, L"Local\\SfsChildGo");
  HANDLE ready = CreateSemaphoreW(nullptr, 0, 8, L"Local\\SfsChildReady");
  ASSERT_NE(go, nullptr);
  ASSERT_NE(ready, nullptr);
  struct Child {
    std::wstring printer;
    std::wstring out;
    PROCESS_INFORMATION pi{};
    std::wstring path;
  } children[] = {{PrinterName(2), dir.File(L"out0.txt"), {}, {}},
                  {PrinterName(3), dir.File(L"out1.txt"), {}, {}},
                  {PrinterName(3), dir.File(L"out2.txt"), {}, {}}};
  for (Child& child : children) {
    // Each child gets the printer, driver, port, model and output file as quoted arguments.
    std::wstring cmd = L"\"" + sfs::ProgramFolder() + L"sfs_child.exe\" \"" + child.printer + L"\" \"" +
                       sfs::kDriver + L"\" \"" + sfs::kPort + L"\" \"" + sfs::kModel + L"\" \"" + child.out + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &child.pi));
  }
  for (size_t i = 0; i < std::size(children); ++i) ASSERT_EQ(WaitForSingleObject(ready, 60000), WAIT_OBJECT_0);
  SetEvent(go);
  for (Child& child : children) {
    EXPECT_EQ(WaitForSingleObject(child.pi.hProcess, 120000), WAIT_OBJECT_0);
    // code starts at 1, so a failed GetExitCodeProcess reads as a failure.
    DWORD code = 1;
    GetExitCodeProcess(child.pi.hProcess, &code);
    EXPECT_EQ(code, 0u) << child.printer;
    CloseHandle(child.pi.hThread);
    CloseHandle(child.pi.hProcess);
  }
  CloseHandle(go);
  CloseHandle(ready);

  for (Child& child : children) {
    HANDLE f = CreateFileW(child.out.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE) << child.printer;
    wchar_t text[kMaxText] = {};
    DWORD got = 0;
    // Reads at most one wchar_t less than the zeroed buffer, so the path stays terminated.
    ReadFile(f, text, sizeof text - sizeof(wchar_t), &got, nullptr);
    CloseHandle(f);
    child.path = text;
    const std::vector<std::wstring> entries = sfs::EntriesNamed(kPrinterTargetKey, child.printer);
    // Exactly one entry per printer, even for the printer two processes created at once.
    ASSERT_EQ(entries.size(), 1u) << child.printer;
    EXPECT_EQ(child.path, entries[0]);
  }
  // Different printers received different entries.
  EXPECT_NE(children[0].path, children[1].path);
}

}  // namespace

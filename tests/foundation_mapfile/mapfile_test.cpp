// The shared map file on real sections and windows: the record layout other
// processes rely on, hand-over to a live window, take-over of a gone one,
// release and reuse, the full table, bad names and kinds, a section that
// cannot be viewed, the driver's map name, and real peer processes.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/mapfile.h"
#include "foundation/scopedwin.h"
#include "tests/support/map_table.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_driver.h"
#include "tests/support/test_paths.h"

namespace {

// Names unique to this run: the tests of several builds share one wineserver.
std::wstring UniqueMapName(const wchar_t* what) {
  static int counter = 0;
  return L"StmTestMap_" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++counter) + L"_" + what;
}

using stmtest::ProgramFolder;

// A read-only look at the table through a handle of our own.
using CTableView = stmtest::CMapTableView;

class MapFileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (HWND w : m_windows) DestroyWindow(w);
    for (HANDLE h : m_maps) CloseHandle(h);
  }

  HWND NewWindow() {
    HWND w = CreateWindowExW(0, L"STATIC", L"map test", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    EXPECT_NE(w, nullptr);
    m_windows.push_back(w);
    return w;
  }
  // Runs the check and keeps the map handle open until the test ends, as a
  // window does while it lives.
  int Check(const wchar_t* printer, const wchar_t* port, int kind, HWND own, HWND* other = nullptr,
            HANDLE* mapOut = nullptr) {
    HANDLE map = nullptr;
    HWND dummy = nullptr;
    int result = mapfile::MultiExecuteCheck(m_map, printer, port, kind, own, other ? other : &dummy, &map);
    if (map != nullptr) m_maps.push_back(map);
    if (mapOut != nullptr) *mapOut = map;
    return result;
  }
  HANDLE AnyMap() {
    EXPECT_FALSE(m_maps.empty());
    return m_maps.empty() ? nullptr : m_maps.front();
  }

  std::wstring m_map = UniqueMapName(L"unit");
  std::vector<HWND> m_windows;
  std::vector<HANDLE> m_maps;
};

TEST_F(MapFileTest, RegistersEachKindInItsSlotOfTheRecordLayout) {
  HWND status = NewWindow(), prefs = NewWindow(), tray = NewWindow();
  HANDLE map = nullptr;
  EXPECT_EQ(Check(L"Printer A", L"USB001", kMapStatusWindow, status, nullptr, &map), 0);
  EXPECT_NE(map, nullptr);
  EXPECT_EQ(Check(L"Printer A", L"USB001", kMapPreferences, prefs), 0);
  EXPECT_EQ(Check(L"Printer A", L"USB001", kMapTrayAgent, tray), 0);

  CTableView table(m_map);
  ASSERT_TRUE(table.Ok());
  EXPECT_EQ(table.Name(0), L"Printer A");
  EXPECT_EQ(table.Slot(0, 1042), status);
  EXPECT_EQ(table.Slot(0, 1050), prefs);
  EXPECT_EQ(table.Slot(0, 1058), tray);
  EXPECT_EQ(table.First(1), 0x00FF);  // the end of the table moved behind the new record
  EXPECT_EQ(table.Find(L"Printer A").size(), 1u);
}

// A second window of a kind gets the first one's handle (names compared
// without regard to case); kind 2 shares the status window's slot.
TEST_F(MapFileTest, LiveWindowOfTheKindIsHandedOver) {
  HWND first = NewWindow(), second = NewWindow(), prefs = NewWindow();
  ASSERT_EQ(Check(L"Printer A", L"", kMapStatusWindow, first), 0);
  struct {
    const wchar_t* printer;
    int kind;
  } cases[] = {{L"Printer A", kMapStatusWindow}, {L"PRINTER a", kMapStatusWindow}, {L"printer A", kMapStatusWindow2}};
  for (const auto& c : cases) {
    HWND other = nullptr;
    HANDLE map = nullptr;
    EXPECT_EQ(Check(c.printer, L"", c.kind, second, &other, &map), 1) << c.printer << " " << c.kind;
    EXPECT_EQ(other, first);
    EXPECT_NE(map, nullptr);  // the section stays open with result 1
  }
  // Another kind of the same printer is independent.
  EXPECT_EQ(Check(L"Printer A", L"", kMapPreferences, prefs), 0);
  CTableView table(m_map);
  ASSERT_TRUE(table.Ok());
  EXPECT_EQ(table.Slot(0, 1042), first);
}

// A window that ended without releasing its slot is taken over, as is the
// tray agent's placeholder -1.
TEST_F(MapFileTest, GoneWindowIsTakenOver) {
  HWND gone = NewWindow(), next = NewWindow();
  ASSERT_EQ(Check(L"Printer A", L"", kMapStatusWindow, gone), 0);
  DestroyWindow(gone);
  EXPECT_EQ(Check(L"Printer A", L"", kMapStatusWindow, next), 0);
  ASSERT_EQ(Check(L"Printer A", L"", kMapTrayAgent, reinterpret_cast<HWND>(-1)), 0);
  EXPECT_EQ(Check(L"Printer A", L"", kMapTrayAgent, next), 0);
  CTableView table(m_map);
  ASSERT_TRUE(table.Ok());
  EXPECT_EQ(table.Slot(0, 1042), next);
  EXPECT_EQ(table.Slot(0, 1058), next);
  EXPECT_EQ(table.Find(L"Printer A").size(), 1u);
}

TEST_F(MapFileTest, PrinterWithoutNameIsListedUnderItsPort) {
  HWND w = NewWindow(), w2 = NewWindow();
  ASSERT_EQ(Check(L"", L"USB007", kMapStatusWindow, w), 0);
  HWND other = nullptr;
  EXPECT_EQ(Check(nullptr, L"USB007", kMapStatusWindow, w2, &other), 1);
  EXPECT_EQ(other, w);
  CTableView table(m_map);
  ASSERT_TRUE(table.Ok());
  EXPECT_EQ(table.Find(L"USB007"), std::vector<DWORD>{0});
}

// Releasing a slot frees the record only when the other slots are empty; a
// freed record is taken by the next new printer before the end of the table.
TEST_F(MapFileTest, ReleasedRecordIsFreedAndReused) {
  HWND a = NewWindow(), aPrefs = NewWindow(), b = NewWindow(), c = NewWindow();
  ASSERT_EQ(Check(L"Printer A", L"", kMapStatusWindow, a), 0);
  ASSERT_EQ(Check(L"Printer A", L"", kMapPreferences, aPrefs), 0);
  ASSERT_EQ(Check(L"Printer B", L"", kMapStatusWindow, b), 0);
  HANDLE map = AnyMap();

  mapfile::ReleaseMapPrinter(m_map, map, L"printer a", L"", kMapStatusWindow);
  {
    CTableView table(m_map);
    ASSERT_TRUE(table.Ok());
    EXPECT_EQ(table.Name(0), L"Printer A");  // the preferences dialog still holds it
    EXPECT_EQ(table.Slot(0, 1042), nullptr);
    EXPECT_EQ(table.Slot(0, 1050), aPrefs);
  }
  mapfile::ReleaseMapPrinter(m_map, map, L"Printer A", L"", kMapPreferences);
  mapfile::ReleaseMapPrinter(m_map, map, L"Printer Z", L"", kMapPreferences);  // not listed: ignored
  mapfile::ReleaseMapPrinter(m_map, map, L"Printer B", L"", 7);                // no such kind: ignored
  {
    CTableView table(m_map);
    ASSERT_TRUE(table.Ok());
    EXPECT_EQ(table.First(0), 0);
    EXPECT_EQ(table.Name(1), L"Printer B");
    EXPECT_EQ(table.Slot(1, 1042), b);
    EXPECT_EQ(table.First(2), 0x00FF);
  }
  ASSERT_EQ(Check(L"Printer C", L"", kMapTrayAgent, c), 0);
  CTableView table(m_map);
  ASSERT_TRUE(table.Ok());
  EXPECT_EQ(table.Name(0), L"Printer C");
  EXPECT_EQ(table.Slot(0, 1042), nullptr);  // slots of the former printer are cleared
  EXPECT_EQ(table.Slot(0, 1050), nullptr);
  EXPECT_EQ(table.Slot(0, 1058), c);
  EXPECT_EQ(table.First(2), 0x00FF);
}

// With all 500 records in use a new printer runs unguarded (result 0, not
// listed); once a record is freed it is listed again.
TEST_F(MapFileTest, FullTableLeavesTheNextPrinterUnregistered) {
  HWND w = NewWindow();
  for (int i = 0; i < 500; ++i) {
    const std::wstring name = L"Printer " + std::to_wstring(i);
    ASSERT_EQ(Check(name.c_str(), L"", kMapStatusWindow, w), 0) << i;
  }
  {
    CTableView table(m_map);
    ASSERT_TRUE(table.Ok());
    EXPECT_EQ(table.Name(499), L"Printer 499");
    for (DWORD i = 0; i < 500; ++i) ASSERT_NE(table.First(i), 0x00FF) << i;
  }
  HWND other = nullptr;
  EXPECT_EQ(Check(L"Printer 500", L"", kMapStatusWindow, w, &other), 0);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(mapfile::SethWindow(m_map, L"Printer 500", L"", w), 1);
  HWND w2 = NewWindow();
  EXPECT_EQ(Check(L"Printer 500", L"", kMapStatusWindow, w2), 0);  // still not listed: no hand-over

  mapfile::ReleaseMapPrinter(m_map, AnyMap(), L"Printer 7", L"", kMapStatusWindow);
  ASSERT_EQ(Check(L"Printer 500", L"", kMapStatusWindow, w), 0);
  EXPECT_EQ(Check(L"Printer 500", L"", kMapStatusWindow, w2, &other), 1);
  EXPECT_EQ(other, w);
  CTableView table(m_map);
  ASSERT_TRUE(table.Ok());
  EXPECT_EQ(table.Name(7), L"Printer 500");
}

// Names and kinds that cannot be listed; the map handle is closed exactly
// when the result is 2.
TEST_F(MapFileTest, BadNamesAndKindsAreRefused) {
  HWND w = NewWindow();
  const std::wstring longest(519, L'x');
  const std::wstring tooLong(520, L'y');
  struct {
    const wchar_t* printer;
    const wchar_t* port;
    int kind;
    int result;
    bool mapOpen;
  } cases[] = {
      {longest.c_str(), L"", kMapStatusWindow, 0, true},
      {tooLong.c_str(), L"", kMapStatusWindow, 2, false},
      {L"Printer A", L"", 4, 1, true},
      {L"Printer A", L"", -1, 1, true},
      {L"", L"", kMapStatusWindow, 2, false},
      {nullptr, nullptr, kMapPreferences, 2, false},
  };
  for (const auto& c : cases) {
    HWND other = reinterpret_cast<HWND>(1);
    HANDLE map = nullptr;
    EXPECT_EQ(Check(c.printer, c.port, c.kind, w, &other, &map), c.result) << c.kind;
    EXPECT_EQ(map != nullptr, c.mapOpen) << c.kind;
    EXPECT_EQ(other, nullptr);
  }
  CTableView table(m_map);
  ASSERT_TRUE(table.Ok());
  EXPECT_EQ(table.Name(0), longest);
  EXPECT_EQ(table.First(1), 0x00FF);  // nothing else was listed

  HANDLE map = reinterpret_cast<HANDLE>(1);
  EXPECT_EQ(mapfile::MultiExecuteCheck(m_map, L"Printer A", L"", kMapStatusWindow, w, nullptr, nullptr), 2);
  EXPECT_EQ(mapfile::MultiExecuteCheck(L"", L"Printer A", L"", kMapStatusWindow, w, nullptr, &map), 2);
  EXPECT_EQ(map, nullptr);
}

// A printer name that begins with the end marker's character would hide its
// own record and every record behind it; it runs unguarded instead.
TEST_F(MapFileTest, NameStartingWithTheEndMarkerLeavesTheTableIntact) {
  HWND a = NewWindow(), b = NewWindow(), c = NewWindow();
  ASSERT_EQ(Check(L"Printer A", L"", kMapStatusWindow, a), 0);
  EXPECT_EQ(Check(L"\u00FFPrinter", L"", kMapStatusWindow, b), 0);
  ASSERT_EQ(Check(L"Printer C", L"", kMapStatusWindow, c), 0);
  HWND other = nullptr;
  EXPECT_EQ(Check(L"Printer A", L"", kMapStatusWindow, c, &other), 1);
  EXPECT_EQ(other, a);
  CTableView table(m_map);
  ASSERT_TRUE(table.Ok());
  EXPECT_EQ(table.Name(1), L"Printer C");
  EXPECT_EQ(table.First(2), 0x00FF);
}

// A section of that name that is too small to view (made by something else)
// gives 2 and closes the handle; so does a check on no section at all.
TEST_F(MapFileTest, SectionThatCannotBeViewedGivesFailure) {
  CScopedHandle small(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, m_map.c_str()));
  ASSERT_TRUE(small);
  HWND w = NewWindow();
  HANDLE map = nullptr;
  EXPECT_EQ(Check(L"Printer A", L"", kMapStatusWindow, w, nullptr, &map), 2);
  EXPECT_EQ(map, nullptr);
  EXPECT_EQ(mapfile::SethWindow(m_map, L"Printer A", L"", w), -1);
  mapfile::ReleaseMapPrinter(m_map, small.Get(), L"Printer A", L"", kMapStatusWindow);  // no crash, no effect

  HANDLE none = nullptr;
  EXPECT_EQ(mapfile::CheckMapPrinter(m_map, &none, L"Printer A", kMapStatusWindow, w, nullptr), 2);
  EXPECT_EQ(mapfile::CheckMapPrinter(m_map, nullptr, L"Printer A", kMapStatusWindow, w, nullptr), 2);
}

// The tray agent registers with -1 and stores its window later.
TEST_F(MapFileTest, SethWindowStoresTheTrayWindow) {
  HWND tray = NewWindow(), status = NewWindow();
  EXPECT_EQ(mapfile::SethWindow(m_map, L"Printer A", L"", tray), -1);  // no section yet
  ASSERT_EQ(Check(L"Printer A", L"", kMapStatusWindow, status), 0);
  ASSERT_EQ(Check(L"", L"USB009", kMapTrayAgent, reinterpret_cast<HWND>(-1)), 0);
  {
    CTableView table(m_map);
    ASSERT_TRUE(table.Ok());
    EXPECT_EQ(table.Slot(1, 1058), reinterpret_cast<HWND>(-1));
    const BYTE* slot = table.Record(1) + 1058;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(slot[i], 0xFF) << i;  // all 8 bytes, as 32-bit processes write it
  }
  EXPECT_EQ(mapfile::SethWindow(m_map, L"", L"usb009", tray), 0);
  EXPECT_EQ(mapfile::SethWindow(m_map, L"PRINTER A", L"", tray), 0);
  EXPECT_EQ(mapfile::SethWindow(m_map, L"Printer Z", L"", tray), -2);
  CTableView table(m_map);
  ASSERT_TRUE(table.Ok());
  EXPECT_EQ(table.Slot(1, 1058), tray);
  EXPECT_EQ(table.Slot(0, 1058), tray);
  EXPECT_EQ(table.Slot(0, 1042), status);
  HWND other = nullptr;
  EXPECT_EQ(Check(L"", L"USB009", kMapTrayAgent, status, &other), 1);
  EXPECT_EQ(other, tray);
}

// The map name comes from the driver's MapFileName setting, else the default;
// the forms by printer use it for every step.
TEST(MapFileName, ComesFromTheDriverSettingElseTheDefault) {
  EXPECT_EQ(GetMapFileName(L""), kDefaultMapFileName);
  EXPECT_EQ(GetMapFileName(nullptr), kDefaultMapFileName);
  EXPECT_EQ(GetMapFileName(L"Mapfile No Such Printer"), kDefaultMapFileName);
  EXPECT_EQ(GetMapFileName(L"Sample Inkjet Local"), L"SampleInkjetMapFile");

  stmtest::ScopedTestDriver plain("Mapfile Plain", "");
  ASSERT_TRUE(plain.Ok());
  EXPECT_EQ(GetMapFileName(plain.Printer().c_str()), kDefaultMapFileName);

  const std::wstring mapName = UniqueMapName(L"driver");
  const std::string ansiName(mapName.begin(), mapName.end());
  stmtest::ScopedTestDriver driver("Mapfile Named", "REGENTER=DRV,\"MapFileName\",\"" + ansiName + "\"");
  ASSERT_TRUE(driver.Ok());
  const wchar_t* printer = driver.Printer().c_str();
  EXPECT_EQ(GetMapFileName(printer), mapName);

  HWND tray = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  HWND other = nullptr;
  HANDLE map = nullptr;
  ASSERT_EQ(MultiExecuteCheck(printer, L"LPT1:", kMapTrayAgent, reinterpret_cast<HWND>(-1), &other, &map), 0);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(SethWindow(printer, L"LPT1:", tray), 0);
  EXPECT_EQ(CheckMapPrinter(&map, printer, kMapTrayAgent, nullptr, &other), 1);
  EXPECT_EQ(other, tray);
  {
    CTableView table(mapName);  // the section of the driver's name holds it
    ASSERT_TRUE(table.Ok());
    EXPECT_EQ(table.Name(0), driver.Printer());
    EXPECT_EQ(table.Slot(0, 1058), tray);
  }
  ReleaseMapPrinter(map, printer, L"LPT1:", kMapTrayAgent);
  EXPECT_EQ(SethWindow(printer, L"", tray), -2);  // released: the record is free
  EXPECT_EQ(MultiExecuteCheck(printer, L"", kMapStatusWindow, tray, &other, nullptr), 2);
  CloseHandle(map);
  DestroyWindow(tray);
}

// Real peer processes: a window of another process is handed over to and,
// once that process has ended, taken over; of several processes racing for
// the same printer exactly one registers.
class MapFilePeerTest : public ::testing::Test {
 protected:
  struct Result {
    int result = -1;
    HWND own = nullptr;
    HWND other = nullptr;
  };
  struct Peer {
    PROCESS_INFORMATION pi{};
    std::wstring out;
    std::vector<Result> results;  // one per printer, in order
  };

  void SetUp() override {
    done_.Reset(CreateSemaphoreW(nullptr, 0, 64, (m_map + L"_Done").c_str()));
    quit_.Reset(CreateEventW(nullptr, TRUE, FALSE, (m_map + L"_Quit").c_str()));
    ASSERT_TRUE(done_);
    ASSERT_TRUE(quit_);
  }
  void TearDown() override {
    SetEvent(quit_.Get());
    for (Peer& p : m_peers) {
      if (p.pi.hProcess == nullptr) continue;
      WaitForSingleObject(p.pi.hProcess, 60000);
      CloseHandle(p.pi.hProcess);
      CloseHandle(p.pi.hThread);
    }
  }

  // count 0: the one printer given; else "printer 0" to "printer count-1".
  void Start(const wchar_t* printer, int kind, int count = 0) {
    Peer p;
    p.out = m_outputs.File(m_map + L"_" + std::to_wstring(m_peers.size()) + L".txt");
    std::wstring cmd = L"\"" + ProgramFolder() + L"mapfile_peer.exe\" \"" + m_map + L"\" \"" + printer + L"\" " +
                       std::to_wstring(kind) + L" \"" + p.out + L"\" " + std::to_wstring(count);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &p.pi));
    m_peers.push_back(p);
  }
  // Waits until every peer has checked and reads what each one got.
  void Collect() {
    for (size_t i = 0; i < m_peers.size(); ++i) ASSERT_EQ(WaitForSingleObject(done_.Get(), 60000), WAIT_OBJECT_0);
    for (Peer& p : m_peers) {
      FILE* in = _wfopen(p.out.c_str(), L"r");
      ASSERT_NE(in, nullptr);
      Result r;
      long long own = 0, other = 0;
      while (fscanf(in, "%d %lld %lld", &r.result, &own, &other) == 3) {
        r.own = mapfile::WindowFromStored(own);
        r.other = mapfile::WindowFromStored(other);
        p.results.push_back(r);
      }
      fclose(in);
    }
  }

  std::wstring m_map = UniqueMapName(L"peer");
  stmtest::ScratchDir m_outputs{L"mapfile_"};  // what each peer got, one file a peer
  CScopedHandle done_, quit_;
  std::vector<Peer> m_peers;
};

TEST_F(MapFilePeerTest, WindowOfAnotherProcessIsHandedOverThenTakenOver) {
  Start(L"Printer A", kMapStatusWindow);
  Collect();
  ASSERT_EQ(m_peers[0].results.size(), 1u);
  const Result peer = m_peers[0].results[0];
  ASSERT_EQ(peer.result, 0);
  ASSERT_TRUE(IsWindow(peer.own));

  HWND mine = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  HWND other = nullptr;
  HANDLE map = nullptr;
  EXPECT_EQ(mapfile::MultiExecuteCheck(m_map, L"printer a", L"", kMapStatusWindow, mine, &other, &map), 1);
  EXPECT_EQ(other, peer.own);
  ASSERT_NE(map, nullptr);  // keeps the section alive after the peer has gone

  SetEvent(quit_.Get());
  ASSERT_EQ(WaitForSingleObject(m_peers[0].pi.hProcess, 60000), WAIT_OBJECT_0);
  HANDLE map2 = nullptr;
  EXPECT_EQ(mapfile::MultiExecuteCheck(m_map, L"Printer A", L"", kMapStatusWindow, mine, &other, &map2), 0);
  CTableView table(m_map);
  ASSERT_TRUE(table.Ok());
  EXPECT_EQ(table.Find(L"Printer A"), std::vector<DWORD>{0});
  EXPECT_EQ(table.Slot(0, 1042), mine);
  if (map2 != nullptr) CloseHandle(map2);
  CloseHandle(map);
  DestroyWindow(mine);
}

// Each peer races for the same printers one after the other, so the peers
// meet at many registrations, not only at the first.
TEST_F(MapFilePeerTest, OneOfSeveralProcessesStartingAtOnceRegisters) {
  constexpr int kPeers = 6;
  constexpr int kPrinters = 40;
  CScopedHandle ready(CreateSemaphoreW(nullptr, 0, kPeers, (m_map + L"_Ready").c_str()));
  CScopedHandle go(CreateEventW(nullptr, TRUE, FALSE, (m_map + L"_Go").c_str()));
  ASSERT_TRUE(ready);
  ASSERT_TRUE(go);
  for (int i = 0; i < kPeers; ++i) Start(L"Printer", kMapStatusWindow, kPrinters);
  // Every peer at the start line before any of them goes.
  for (int i = 0; i < kPeers; ++i) ASSERT_EQ(WaitForSingleObject(ready.Get(), 60000), WAIT_OBJECT_0);
  SetEvent(go.Get());
  Collect();

  CTableView table(m_map);
  ASSERT_TRUE(table.Ok());
  for (int n = 0; n < kPrinters; ++n) {
    int registered = 0;
    HWND winner = nullptr;
    for (const Peer& p : m_peers) {
      ASSERT_EQ(p.results.size(), static_cast<size_t>(kPrinters));
      if (p.results[n].result == 0) {
        ++registered;
        winner = p.results[n].own;
      }
    }
    ASSERT_EQ(registered, 1) << "printer " << n;
    for (const Peer& p : m_peers) {
      if (p.results[n].result == 0) continue;
      EXPECT_EQ(p.results[n].result, 1);
      EXPECT_EQ(p.results[n].other, winner);
    }
    const std::vector<DWORD> records = table.Find(L"Printer " + std::to_wstring(n));
    ASSERT_EQ(records.size(), 1u) << "printer " << n;
    EXPECT_EQ(table.Slot(records[0], 1042), winner);
  }
}

}  // namespace

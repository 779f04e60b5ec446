// The status window's part in ink ordering: with pop-ups on for the
// printer's driver, the window prepares the due levels when it starts,
// starts the driver's ordering program (the kit's sxinkord.exe, recording
// only) once the virtual printer's black ink falls below the first border
// line, and takes a rising level for a new cartridge.
#include "tests/statuswindow_detail/detail_fixture.h"

#include "core/statuswindow/dialogview.h"
#include "foundation/settings.h"
#include "tests/support/program_journal.h"

namespace detailtest {
namespace {

// Ready, black ink at `black` per cent, colour at 60 %.
std::string InkReply(uint8_t black) {
  return HexText(statustest::St2()
                     .Field(0x01, {0x04})
                     .Field(0x0F, statustest::InkField(3, {{0x01, 0x01, black}, {0x03, 0x02, 0x3C}}))
                     .Build());
}

constexpr const wchar_t* kDueLevels[] = {L"InkOrderLevel_1", L"InkOrderLevel_2", L"InkOrderLevel_3",
                                         L"InkOrderLevel_4"};

TEST(DetailInkOrder, PromptsAsTheInkFallsAndTakesANewCartridge) {
  gui::EnterTestDesktop();
  stmtest::ScopedEnvVar recordOnly(L"SXINKORD_RECORD_ONLY", L"1");
  stmtest::ScopedProgramJournal programs;
  PrinterSetup setup;
  setup.installLines = "REGPATH=INKORD,HKEY_LOCAL_MACHINE\\Software\\VELMO\\Tesk\\Driver\\Detail Ink Order\\InkOrder\r\n"
                       "REGENTER=INKORD,InkTankType,\"SXI-10\"\r\n";
  CDetailPrinter printer("Detail Ink Order", setup);
  ASSERT_TRUE(printer.Ok());
  stmtest::CScopedMachineKey inkOrderKey(InkOrderKeyPath(printer.Driver()));
  {
    CRegistryKey key;
    ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, InkOrderKeyPath(printer.Driver()).c_str(), kRegFullAccess));
    key.WriteDword(L"EnablePopup", 1);
    key.WriteString(L"INK_OrderURL", L"shop.example.com/sx/order");
  }
  for (const wchar_t* name : kDueLevels) printer.DeleteKeyValue(name);
  for (const wchar_t* name : {L"InkOrderLast_1", L"InkOrderLast_2", L"IoEnablePopup"}) printer.DeleteKeyValue(name);
  printer.SetKeyValue(L"InkOrderDisable", 1);

  stmtest::ScopedScenario scenario(printer.Section(InkReply(70)));
  CWindowRun run(printer, STM_DLGTYPE_DETAIL);
  ASSERT_NE(nullptr, run.Window());
  for (const wchar_t* name : kDueLevels) EXPECT_EQ(20u, printer.KeyValue(name)) << name;
  EXPECT_EQ(0u, printer.KeyValue(L"InkOrderDisable")) << "pop-ups allowed again at the window's start";
  ASSERT_TRUE(WaitFor([&] { return printer.KeyValue(L"InkOrderLast_1") == 70; }));

  scenario.Update(printer.Section(InkReply(15)));
  ASSERT_TRUE(programs.WaitForLines(1));
  printer.SetKeyValue(L"IoEnablePopup", 0);  // the user's answer, as far as this test goes
  const stmtest::ProgramStart start = programs.Starts().at(0);
  EXPECT_EQ("sxinkord.exe", start.program);
  EXPECT_NE(std::wstring::npos, start.commandFileText.find(L" /T \"AUTO20\"\n")) << start.commandFileText;
  EXPECT_NE(std::wstring::npos, start.commandFileText.find(L"/L \"0F3C\"\n")) << start.commandFileText;

  // A new black cartridge: its rising level puts the due threshold back.
  printer.SetKeyValue(L"IoEnablePopup", 1);
  for (const wchar_t* name : kDueLevels) printer.SetKeyValue(name, 5);
  printer.SetKeyValue(L"InkOrderLast_1", 15);
  scenario.Update(printer.Section(InkReply(100)));
  EXPECT_TRUE(WaitFor([&] { return printer.KeyValue(L"InkOrderLast_1") == 100; }));
  for (const wchar_t* name : kDueLevels) EXPECT_EQ(20u, printer.KeyValue(name)) << name;
  run.Close();
}

}  // namespace
}  // namespace detailtest

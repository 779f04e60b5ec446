// Renders a print job that a file port received (PostScript, as Wine's
// printer driver writes it) into pixels with the host's Ghostscript, so a
// test can check what the printed page shows.
//
//   std::string error;
//   stmtest::gui::CCapture page = stmtest::RenderPostScript(jobFile, 50, &error);
//   ASSERT_FALSE(page.Empty()) << error;
//   page.At(x, y) ...   // top-down, 50 pixels per inch from the page's top left
//
// Under Wine only: Ghostscript runs as a host program (/usr/bin/gs through
// /bin/sh), which writes its picture beside the job and renames it when it
// is complete; the call waits for that file.
#pragma once
#include <windows.h>

#include <string>

#include "tests/support/gui_harness.h"

namespace stmtest {

// The first page of `psFile` at `dpi`; empty (and `error` says why) when it
// could not be rendered within the event time limit.
gui::CCapture RenderPostScript(const std::wstring& psFile, int dpi, std::string* error = nullptr);

// The host path of a Windows path (Wine's own mapping); empty when not
// running on Wine.
std::string HostPath(const std::wstring& windowsPath);

}  // namespace stmtest

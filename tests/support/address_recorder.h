// Web addresses the system opens, recorded instead of shown: for the life of
// the object the kit's sxopen.exe is the handler of http and https (the
// machine's classes; the previous handler is put back afterwards), so the shell's "open" of an address, in this process or any other
// started meanwhile, appends "open <address>" to a journal and no browser
// starts.
//
//   stmtest::ScopedAddressRecorder opened;
//   ... the dialog's buy-now button ...
//   ASSERT_TRUE(opened.WaitForLines(1));
//   EXPECT_EQ("open https://shop.example.com/...", opened.Lines()[0]);
#pragma once
#include <windows.h>

#include <string>

#include "tests/support/vprinter_fixture.h"

namespace stmtest {

class ScopedAddressRecorder : public ScopedEnvFile {
 public:
  ScopedAddressRecorder();
  ~ScopedAddressRecorder();

 private:
  struct Saved {
    std::wstring key;
    bool existed = false;
    std::wstring command;
  };
  Saved m_saved[2];
};

}  // namespace stmtest

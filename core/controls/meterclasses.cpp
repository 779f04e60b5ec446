#include "metercontrols.h"

#include "foundation/diaglog.h"
#include "inkmeter.h"
#include "trackbar.h"

namespace {

void RegisterOne(HINSTANCE instance, const char* name, WNDPROC proc, CTraceScope& trace) {
  WNDCLASSA wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = 40;  // the first pointer-sized slot holds the state record
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = name;
  // Already registered for this module (a second dialog of the same
  // library): the existing class serves as well.
  if (!RegisterClassA(&wc)) trace.Write(L"RegisterClass %hs : %lu\n", name, GetLastError());
}

}  // namespace

int RegisterMeterClasses(HINSTANCE instance) {
  CTraceScope trace(L"RegisterMeterClasses");
  RegisterOne(instance, kInkMeterClassName, InkMeterWndProc, trace);
  RegisterOne(instance, kTrackBarClassName, TrackBarWndProc, trace);
  return 1;
}

void UnregisterMeterClasses(HINSTANCE instance) {
  CTraceScope trace(L"UnregisterMeterClasses");
  UnregisterClassA(kInkMeterClassName, instance);
  UnregisterClassA(kTrackBarClassName, instance);
}

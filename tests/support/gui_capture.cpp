// PNG output of captures through the system's imaging component (WIC).
#include <wincodec.h>

#include <string>

#include "gui_harness.h"

namespace stmtest::gui {

namespace {

// Releases the held interface at scope end; operator& hands out the pointer's address for out
// parameters, so it is used on an empty holder only.
template <class T>
struct CComRelease {
  T* p = nullptr;
  ~CComRelease() {
    if (p) p->Release();
  }
  T** operator&() { return &p; }
  T* operator->() const { return p; }
};

bool FolderExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void CreateFolders(const std::wstring& path) {
  // The search starts at index 3 to skip a drive root such as C:\; every parent prefix is created
  // in turn, and failures for folders that already exist are ignored.
  for (size_t i = path.find_first_of(L"\\/", 3); i != std::wstring::npos; i = path.find_first_of(L"\\/", i + 1))
    CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
  CreateDirectoryW(path.c_str(), nullptr);
}

}  // namespace

std::wstring ScreensFolder() {
  wchar_t env[MAX_PATH];
  // n is the length without terminator, or the needed size when the buffer is too small, so n >=
  // MAX_PATH falls back to the search.
  DWORD n = GetEnvironmentVariableW(L"STM_SCREENS_DIR", env, MAX_PATH);
  std::wstring folder;
  if (n > 0 && n < MAX_PATH) {
    folder = env;
  } else {
    // The source tree is the first folder upwards that holds scripts\wine.
    std::wstring dir = ProgramFolder();
    // ProgramFolder ends in a separator, as the fallback below appends "screens" directly.
    if (!dir.empty()) dir.pop_back();  // no trailing separator
    for (;;) {
      if (GetFileAttributesW((dir + L"\\scripts\\wine").c_str()) != INVALID_FILE_ATTRIBUTES) {
        folder = dir + L"\\out\\screens";
        break;
      }
      const size_t slash = dir.find_last_of(L"\\/");
      // A slash before index 3 means the drive root was reached: for C:\a the slash is at 2, so
      // the program's own folder is used.
      if (slash == std::wstring::npos || slash < 3) {
        folder = ProgramFolder() + L"screens";
        break;
      }
      dir.resize(slash);
    }
  }
  if (!FolderExists(folder)) CreateFolders(folder);
  return folder;
}

bool SaveScreenshot(const CCapture& capture, const std::wstring& name) {
  if (capture.Empty()) return false;
  const std::wstring path = ScreensFolder() + L"\\" + name + L".png";
  // S_FALSE (already initialised on this thread) still counts as success and needs its
  // CoUninitialize; a failure such as another apartment mode gets none.
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  bool ok = false;
  {
    CComRelease<IWICImagingFactory> factory;
    CComRelease<IWICStream> stream;
    CComRelease<IWICBitmapEncoder> encoder;
    CComRelease<IWICBitmapFrameEncode> frame;
    CComRelease<IPropertyBag2> options;
    // SetPixelFormat may change the format to the nearest one the encoder takes; the chain fails
    // when it did.
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGR;
    // Four bytes per pixel: a 300-pixel row is 1200 bytes, and the whole buffer is stride times
    // height.
    const UINT stride = capture.Width() * 4;
    ok = SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                    reinterpret_cast<void**>(&factory))) &&
         SUCCEEDED(factory->CreateStream(&stream)) &&
         SUCCEEDED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) &&
         SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
         SUCCEEDED(encoder->Initialize(stream.p, WICBitmapEncoderNoCache)) &&
         SUCCEEDED(encoder->CreateNewFrame(&frame, &options)) && SUCCEEDED(frame->Initialize(options.p)) &&
         SUCCEEDED(frame->SetSize(capture.Width(), capture.Height())) &&
         SUCCEEDED(frame->SetPixelFormat(&format)) && IsEqualGUID(format, GUID_WICPixelFormat32bppBGR) &&
         SUCCEEDED(frame->WritePixels(capture.Height(), stride, stride * capture.Height(),
                                      reinterpret_cast<BYTE*>(const_cast<uint32_t*>(capture.Bits())))) &&
         SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
  }
  if (SUCCEEDED(init)) CoUninitialize();
  return ok;
}

}  // namespace stmtest::gui

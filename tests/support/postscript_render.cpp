/*
 * Renders a PostScript job by starting the host shell, which runs Ghostscript into a .part file
 * and either renames it to <job>.ppm or writes <job>.ppm.failed. The caller cannot wait on the
 * host process, so it polls for either file. HostPath maps Windows paths through Wine's
 * wine_get_unix_file_name export, looked up at run time and empty when that export is absent.
 * ReadPpm turns the binary PPM into a capture holding one packed 0xRRGGBB value per pixel.
 */
#include "tests/support/postscript_render.h"

#include <optional>
#include <sstream>

#include "tests/support/message_window.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/wait_until.h"

namespace stmtest {

namespace {

// A binary PPM ("P6", 8 bits a channel) into a capture; empty when the
// bytes are no such picture.
gui::CCapture ReadPpm(const std::string& bytes) {
  size_t at = 0;
  // Skips whitespace and whole '#' comment lines, then returns the next run of non-space bytes; it
  // returns empty at the end of the data.
  auto token = [&]() -> std::string {
    for (;;) {
      while (at < bytes.size() && isspace(static_cast<unsigned char>(bytes[at]))) ++at;
      if (at < bytes.size() && bytes[at] == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
        continue;
      }
      break;
    }
    const size_t start = at;
    while (at < bytes.size() && !isspace(static_cast<unsigned char>(bytes[at]))) ++at;
    return bytes.substr(start, at - start);
  };
  if (token() != "P6") return {};
  const int width = atoi(token().c_str());
  const int height = atoi(token().c_str());
  const std::string maxValue = token();
  // The header ends in exactly one whitespace byte, and the pixel bytes after it may themselves
  // have whitespace values, so token() must not skip them.
  ++at;  // the one blank before the pixels
  // A 2 by 3 picture, for example, needs at least 18 pixel bytes after the header.
  if (width <= 0 || height <= 0 || maxValue != "255" || bytes.size() - at < size_t(width) * height * 3) return {};
  gui::CCapture image(width, height);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  // Pixels are read in file order, top row first, each packed as R<<16 | G<<8 | B.
  for (size_t i = 0; i < size_t(width) * height; ++i, p += 3) image.Bits()[i] = (p[0] << 16) | (p[1] << 8) | p[2];
  return image;
}

}  // namespace

std::string HostPath(const std::wstring& windowsPath) {
  using ToHost = char*(CDECL*)(const wchar_t*);
  auto toHost = reinterpret_cast<ToHost>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (toHost == nullptr) return {};
  char* host = toHost(windowsPath.c_str());
  if (host == nullptr) return {};
  std::string path = host;
  // The returned buffer belongs to the caller and is released on the process heap.
  HeapFree(GetProcessHeap(), 0, host);
  return path;
}

gui::CCapture RenderPostScript(const std::wstring& psFile, int dpi, std::string* error) {
  std::string ignored;
  std::string& why = error != nullptr ? *error : ignored;
  const std::wstring picture = psFile + L".ppm";
  const std::wstring failed = picture + L".failed";
  // Outputs of an earlier run are removed first, so the wait below cannot see a stale picture or
  // marker.
  DeleteFileW(picture.c_str());
  DeleteFileW(failed.c_str());
  const std::string hostJob = HostPath(psFile);
  const std::string hostPicture = HostPath(picture);
  if (hostJob.empty() || hostPicture.empty()) {
    why = "no host path (not running on Wine?)";
    return {};
  }
  // Ghostscript's picture appears under its final name only when complete.
  std::ostringstream command;
  // The job and picture host paths become $0 and $1 of sh -c; the && and || chain makes just one
  // of the two result files appear.
  command << "sh -c \"gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r" << dpi
          << " -sOutputFile=\\\"$1.part\\\" \\\"$0\\\" >/dev/null 2>&1 && mv \\\"$1.part\\\" \\\"$1\\\""
             " || echo failed >\\\"$1.failed\\\"\" \""
          << hostJob << "\" \"" << hostPicture << "\"";
  const std::string text = command.str();
  std::wstring line(text.begin(), text.end());
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    why = "the host shell did not start (error " + std::to_string(GetLastError()) + ")";
    return {};
  }
  // A host program has no process handle to wait on under Wine.
  if (process.hProcess != nullptr) CloseHandle(process.hProcess);
  if (process.hThread != nullptr) CloseHandle(process.hThread);
  // Waits for either the finished picture or the failure marker.
  if (!WaitUntil([&] { return FileExists(picture) || FileExists(failed); }, kEventLimitMs)) {
    why = "Ghostscript gave no picture in time";
    return {};
  }
  if (FileExists(failed)) {
    DeleteFileW(failed.c_str());
    why = "Ghostscript could not render the job (is the ghostscript package installed?)";
    return {};
  }
  const std::optional<std::string> bytes = ReadFileBytes(picture);
  DeleteFileW(picture.c_str());
  // A picture that cannot be read and one that is no valid PPM both end as an empty capture with
  // the same message.
  gui::CCapture image = bytes ? ReadPpm(*bytes) : gui::CCapture();
  if (image.Empty()) why = "Ghostscript's picture is no binary PPM";
  return image;
}

}  // namespace stmtest

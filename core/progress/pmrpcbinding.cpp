#include "core/progress/pmrpcbinding.h"

#include <cwctype>

namespace pm {
namespace {

constexpr size_t kMaxNamePart = 255;

wchar_t Fold(wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); }

bool EqualNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

// Host names and pipe names travel inside a string binding
// ("ncacn_np:server[\pipe\name]"), whose syntax gives meaning to brackets,
// commas, equals signs, colons, at signs and backslashes. Names from the
// driver's files or a printer name must not be able to add options or move
// the endpoint, so only plain name characters pass.
bool IsPlainName(std::wstring_view name) {
  if (name.empty() || name.size() > kMaxNamePart) return false;
  for (wchar_t c : name) {
    bool ok = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_' ||
              c == L'-' || c == L'.';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool SplitServerPrinter(std::wstring_view printerName, std::wstring* server, std::wstring* printer) {
  if (printerName.size() < 3 || printerName[0] != L'\\' || printerName[1] != L'\\') return false;
  size_t end = printerName.find(L'\\', 2);
  if (end == std::wstring_view::npos || end == 2) return false;
  if (server) server->assign(printerName.substr(2, end - 2));
  if (printer) printer->assign(printerName.substr(end + 1));
  return true;
}

bool IsLocalServer(std::wstring_view server, std::wstring_view computerName) {
  if (!server.empty() && server[0] == L'.') return true;
  return !computerName.empty() && EqualNoCase(server, computerName);
}

bool IsEmfDataType(std::wstring_view dataType) { return dataType.find(L"EMF") != std::wstring_view::npos; }

bool ChooseRpcBinding(std::wstring_view server, std::wstring_view serviceName, std::wstring_view computerName,
                      CRpcBinding* binding) {
  *binding = CRpcBinding();
  if (IsLocalServer(server, computerName)) {
    binding->protseq = L"ncalrpc";
    return true;
  }
  if (!IsPlainName(server)) return false;
  std::wstring_view service = serviceName.empty() ? std::wstring_view(kDefaultRpcEndpoint) : serviceName;
  if (!IsPlainName(service)) return false;
  binding->protseq = L"ncacn_np";
  binding->networkAddress.assign(server);
  binding->endpoint = L"\\pipe\\";
  binding->endpoint.append(service);
  return true;
}

}  // namespace pm

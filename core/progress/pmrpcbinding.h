// How the progress meter reaches a print server's job host over RPC: which
// printers qualify, and the protocol sequence, address and endpoint used.
// Platform-neutral rules so they can be checked without a network.
#pragma once
#include <string>
#include <string_view>

namespace pm {

// Pipe name of the job host's RPC server when the driver names no service.
inline constexpr wchar_t kDefaultRpcEndpoint[] = L"VELMO_PM_RPCV2_01";

// Splits "\\server\printer" into its server and printer parts. False unless
// the name starts with two backslashes, a non-empty server name and a
// backslash.
bool SplitServerPrinter(std::wstring_view printerName, std::wstring* server, std::wstring* printer);

// True when the server is this computer: its name (without regard to case),
// or any name starting with ".".
bool IsLocalServer(std::wstring_view server, std::wstring_view computerName);

// True when a job's data type says it is rendered as EMF.
bool IsEmfDataType(std::wstring_view dataType);

struct CRpcBinding {
  std::wstring protseq;         // L"ncalrpc" or L"ncacn_np"
  std::wstring networkAddress;  // empty for ncalrpc
  std::wstring endpoint;        // empty for ncalrpc (the endpoint mapper finds it)
};

// The binding for a server and service name. False when the server or service
// name holds characters that would change the meaning of the string binding
// (brackets, separators, quotes, path or option characters).
bool ChooseRpcBinding(std::wstring_view server, std::wstring_view serviceName, std::wstring_view computerName,
                      CRpcBinding* binding);

}  // namespace pm

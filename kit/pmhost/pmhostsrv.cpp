// The kit's print-job host server: the progress meter operations over RPC
// (core/progress/pmrpc.idl), answered by the same simulated host as the
// interface library.
//
//   pmhostsrv.exe [--service NAME] [--ready EVENT] [--parent PID]
//
// Listens on ncacn_np at \pipe\NAME and on ncalrpc (endpoint NAME, also
// registered with the endpoint mapper, since clients on this machine bind
// without an endpoint). NAME defaults to VELMO_PM_RPCV2_01. --ready names an
// event to set once it listens; --parent makes it end when that process ends
// (otherwise it runs until killed).
#include <windows.h>
#include <rpc.h>

#include <cstdio>
#include <cwchar>
#include <set>
#include <string>

#include "core/progress/pmcontract.h"
#include "core/progress/pmrpcbinding.h"
#include "pmhost.h"
#include "pmrpc.h"

extern "C" {
// The RPC stubs allocate and free marshalled data through these two hooks, and both use the
// process heap so either can release what the other made; a zero-byte request is raised to one
// byte.
void* __RPC_USER midl_user_allocate(size_t size) { return HeapAlloc(GetProcessHeap(), 0, size ? size : 1); }
void __RPC_USER midl_user_free(void* p) {
  if (p) HeapFree(GetProcessHeap(), 0, p);
}
}

namespace {

// One host serves the whole process and is built on first use; every client's calls reach this
// same instance, and each client's own set only limits which of its handles that client may use.
pmhost::CPMHost& Host() {
  static pmhost::CPMHost host("rpc");
  return host;
}

// One client's loaded interface: the handles it opened, closed with it.
struct CClientContext {
  // Handle values this client got back from Host().Open; Release closes each one that is still
  // here when the client goes away.
  std::set<ULONG> handles;
};

constexpr size_t kMaxName = 259;

// A null name fails; wcsnlen stops after 260 characters, so a 259-character name passes and a
// 260-character one fails without scanning the rest.
bool FitsName(const wchar_t* text) { return text && wcsnlen(text, kMaxName + 1) <= kMaxName; }

CClientContext* Client(PM_RPC_CONTEXT context) { return static_cast<CClientContext*>(context); }

// Shared by VEMA_Free and the rundown routine, so a client that disconnects without freeing still
// has every open handle closed.
void Release(CClientContext* client) {
  if (!client) return;
  for (ULONG handle : client->handles) Host().Close(handle);
  delete client;
}

// Hex dump of the bytes a client sent, passed to the host as a note for its log.
std::string SentNote(ULONG size, const byte* data) { return " sent=" + pmhost::Hex(data, size); }

}  // namespace

extern "C" {

// The RPC runtime calls this for a context handle whose client went away without calling
// VEMA_Free.
void __RPC_USER PM_RPC_CONTEXT_rundown(PM_RPC_CONTEXT context) {
  Host().Log("rundown");
  Release(Client(context));
}

// Reserved operation slots: each answers 0 and does nothing.
LONG s_RpcReserved0(handle_t) { return 0; }
LONG s_RpcReserved3(handle_t) { return 0; }
LONG s_RpcReserved4(handle_t) { return 0; }
LONG s_RpcReserved5(handle_t) { return 0; }
LONG s_RpcReserved9(handle_t) { return 0; }
LONG s_RpcReserved10(handle_t) { return 0; }
LONG s_RpcReserved14(handle_t) { return 0; }

// On a rejected name the call returns 0 and leaves the context null; on success the new context
// belongs to the runtime until VEMA_Free or rundown.
LONG s_RpcVEMA_Load(handle_t, const wchar_t* printerName, const wchar_t* interfaceName, PM_RPC_CONTEXT* context) {
  *context = nullptr;
  if (!FitsName(printerName) || !FitsName(interfaceName)) return 0;
  Host().Log("VEMA_Load \"" + pmhost::Utf8(printerName) + "\" \"" + pmhost::Utf8(interfaceName) + "\"");
  *context = new CClientContext();
  return 1;
}

void s_RpcVEMA_Free(PM_RPC_CONTEXT* context) {
  Host().Log("VEMA_Free");
  // The context is set to null afterwards so the runtime drops the context handle.
  Release(Client(*context));
  *context = nullptr;
}

// jobId is both input and output: it goes to the host as a DWORD and is written back only when the
// host returns a nonzero handle, which is also the only case that records the handle for this
// client.
ULONG s_RpcVEMA_Open(PM_RPC_CONTEXT context, const wchar_t* printerName, const wchar_t* portName, ULONG level,
                     ULONG* jobId) {
  if (!FitsName(printerName) || !FitsName(portName)) return 0;
  DWORD id = *jobId;
  ULONG handle = Host().Open(printerName, portName, level, &id);
  if (handle) {
    Client(context)->handles.insert(handle);
    *jobId = id;
  }
  return handle;
}

void s_RpcVEMA_Close(PM_RPC_CONTEXT context, ULONG handle) {
  // erase returns 1 only for a handle this client holds, so closing another client's handle, or
  // closing one twice, reaches no host call.
  if (Client(context)->handles.erase(handle)) Host().Close(handle);
}

// Calls on handles this client did not open are answered as for a closed one.
LONG s_RpcVEMA_Test(PM_RPC_CONTEXT context, ULONG handle) {
  return Client(context)->handles.count(handle) ? Host().Test(handle) : 0;
}

ULONG s_RpcVEMA_GetCurrentJob(PM_RPC_CONTEXT context, ULONG handle) {
  return Client(context)->handles.count(handle) ? Host().GetCurrentJob(handle) : 0;
}

LONG s_RpcVEMA_TestJob(PM_RPC_CONTEXT context, ULONG handle, ULONG job) {
  return Client(context)->handles.count(handle) ? Host().TestJob(handle, job) : 0;
}

LONG s_RpcVEMA_SetJobInfo(PM_RPC_CONTEXT context, ULONG handle, ULONG job, ULONG infoId, ULONG size,
                          const byte* value) {
  if (!Client(context)->handles.count(handle)) return 0;
  // The host reads four bytes for every settable info; anything shorter
  // (the dummy text is longer) gives it nothing to read.
  return Host().SetJobInfo(handle, job, infoId, size >= 4 ? value : nullptr, SentNote(size, value));
}

// Both outputs are zeroed first, so a call on a handle this client does not hold answers 0 with
// nothing written or reported.
LONG s_RpcVEMA_GetJobInfo(PM_RPC_CONTEXT context, ULONG handle, ULONG job, ULONG infoId, ULONG sentSize,
                          const byte* sent, ULONG capacity, byte* buffer, ULONG* returned, ULONG* sizeOut) {
  *returned = 0;
  *sizeOut = 0;
  if (!Client(context)->handles.count(handle)) return 0;
  pmhost::ReadResult r = Host().GetJobInfo(handle, job, infoId, buffer, capacity, SentNote(sentSize, sent));
  *returned = r.written;
  *sizeOut = r.reported;
  return r.ok ? 1 : 0;
}

void s_RpcVEMA_StartProgress(PM_RPC_CONTEXT context, ULONG handle, ULONG job) {
  if (Client(context)->handles.count(handle)) Host().StartProgress(handle, job);
}

void s_RpcVEMA_EndProgress(PM_RPC_CONTEXT context, ULONG handle, ULONG job) {
  if (Client(context)->handles.count(handle)) Host().EndProgress(handle, job);
}

}  // extern "C"

// Options are read in pairs and the loop needs a value after each name, so a trailing name with no
// value is ignored; for example "--service X --ready" uses service X and no ready event.
int wmain(int argc, wchar_t** argv) {
  std::wstring service = pm::kDefaultRpcEndpoint, readyEvent;
  DWORD parent = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::wstring option = argv[i];
    if (option == L"--service") service = argv[i + 1];
    else if (option == L"--ready") readyEvent = argv[i + 1];
    else if (option == L"--parent") parent = wcstoul(argv[i + 1], nullptr, 10);
    else {
      fwprintf(stderr, L"usage: pmhostsrv [--service NAME] [--ready EVENT] [--parent PID]\n");
      return 2;
    }
  }
  // SYNCHRONIZE is the only right asked for, since the handle is used only to wait for the
  // parent's exit; if it cannot be opened the server exits with 1 before it listens.
  HANDLE parentProcess = parent ? OpenProcess(SYNCHRONIZE, FALSE, parent) : nullptr;
  if (parent && !parentProcess) return 1;

  std::wstring pipe = L"\\pipe\\" + service;
  // The set-up steps run in order and each runs only if every earlier one succeeded, so the first
  // failing status is the one printed.
  RPC_STATUS status = RpcServerUseProtseqEpW(reinterpret_cast<RPC_WSTR>(const_cast<wchar_t*>(L"ncacn_np")),
                                             RPC_C_PROTSEQ_MAX_REQS_DEFAULT,
                                             reinterpret_cast<RPC_WSTR>(pipe.data()), nullptr);
  if (status == RPC_S_OK)
    status = RpcServerUseProtseqEpW(reinterpret_cast<RPC_WSTR>(const_cast<wchar_t*>(L"ncalrpc")),
                                    RPC_C_PROTSEQ_MAX_REQS_DEFAULT, reinterpret_cast<RPC_WSTR>(service.data()),
                                    nullptr);
  if (status == RPC_S_OK) status = RpcServerRegisterIf(s_ProgressMeterRpc_v1_0_s_ifspec, nullptr, nullptr);
  RPC_BINDING_VECTOR* bindings = nullptr;
  if (status == RPC_S_OK) status = RpcServerInqBindings(&bindings);
  if (status == RPC_S_OK)
    status = RpcEpRegisterW(s_ProgressMeterRpc_v1_0_s_ifspec, bindings, nullptr,
                            reinterpret_cast<RPC_WSTR>(const_cast<wchar_t*>(L"print-job host")));
  // Listening with DontWait set returns at once, which leaves the main thread free to wait on the
  // parent below.
  if (status == RPC_S_OK) status = RpcServerListen(1, RPC_C_LISTEN_MAX_CALLS_DEFAULT, TRUE);
  if (status != RPC_S_OK) {
    fwprintf(stderr, L"pmhostsrv: RPC set-up failed: %ld\n", status);
    return 1;
  }
  Host().Log("listening \"" + pmhost::Utf8(service) + "\"");
  // The ready event is set only after listening has started, so a launcher waiting on it can bind
  // at once; an event that cannot be opened is skipped.
  if (!readyEvent.empty()) {
    if (HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, readyEvent.c_str())) {
      SetEvent(ready);
      CloseHandle(ready);
    }
  }
  if (parentProcess) {
    WaitForSingleObject(parentProcess, INFINITE);
    CloseHandle(parentProcess);
  } else {
    RpcMgmtWaitServerListen();
  }
  // The endpoint mapper entries and the binding vector are released before listening stops.
  RpcEpUnregister(s_ProgressMeterRpc_v1_0_s_ifspec, bindings, nullptr);
  RpcBindingVectorFree(&bindings);
  RpcMgmtStopServerListening(nullptr);
  return 0;
}

// The RPC transport: the print-job host's operations on a print server,
// through the widl client stubs of pmrpc.idl. The runtime reports a failed
// call (server gone, bad reply) by raising an exception; each stub call runs
// inside the exception guard and a raised call marks the connection broken,
// since the server's context for us is gone with it.
#include <windows.h>
#include <rpc.h>

#include <algorithm>
#include <vector>

#include "core/comm/sehguard.h"
#include "core/progress/pminterface.h"
#include "core/progress/pmrpcbinding.h"
#include "foundation/diaglog.h"
#include "foundation/scopedwin.h"
#include "pmrpc.h"

extern "C" {
// The RPC stubs allocate and free through this pair. A zero-byte request is made as one byte, and
// freeing skips null.
void* __RPC_USER midl_user_allocate(size_t size) { return HeapAlloc(GetProcessHeap(), 0, size ? size : 1); }
void __RPC_USER midl_user_free(void* p) {
  if (p) HeapFree(GetProcessHeap(), 0, p);
}
}

namespace {

// Handles given to callers are the server's 32-bit tokens widened to pointer width, and ToToken
// truncates them back. Token 0x2A becomes HANDLE 0x2A and returns as 0x2A. Token 0 is Open's
// failure value and maps to a null handle.
HANDLE ToHandle(ULONG token) { return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(token)); }
ULONG ToToken(HANDLE handle) { return static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(handle)); }

// The value that travels with a set or get request: the info's fixed-size
// value, or the dummy text when the info has none or there is no buffer.
struct CSentValue {
  const byte* data;
  ULONG size;
};
// The caller's bytes are sent only when the info has a fixed size and the buffer holds at least
// that much. With a size of 4 and 2 bytes available, the dummy text is sent instead.
CSentValue SentValue(DWORD infoId, const void* value, DWORD available) {
  DWORD size = pm::RpcValueSize(infoId);
  if (size != 0 && value && available >= size) return {static_cast<const byte*>(value), size};
  return {reinterpret_cast<const byte*>(pm::kRpcDummyData), pm::kRpcDummySize};
}

// Forwards each CProgressIF operation to its stub together with the context handle set by Load, so
// Load must succeed before any other call. Once a call raises, every later call returns its
// failure value without reaching the runtime.
class CProgressIFRpc : public CProgressIF {
 public:
  CProgressIFRpc(CScopedRpcBinding binding, std::wstring printerPart)
      : m_binding(std::move(binding)), m_printerPart(std::move(printerPart)) {}

  // A successful RpcVEMA_Free clears m_context. The context is still set when the call raised, or
  // when Call skipped it because the connection was already broken.
  ~CProgressIFRpc() override {
    if (m_context) {
      Call(L"RpcVEMA_Free", [&] {
        RpcVEMA_Free(&m_context);
        return 0;
      }, 0);
      // Server unreachable: drop our side of the context without a call.
      if (m_context) RpcSsDestroyClientContext(&m_context);
    }
  }

  // Success needs both a non-zero reply and a non-null context. A raised call yields 0.
  bool Load(const std::wstring& printerName, const std::wstring& interfaceName) {
    long ok = Call(L"RpcVEMA_Load", [&] {
      return RpcVEMA_Load(m_binding.Get(), printerName.c_str(), interfaceName.c_str(), &m_context);
    }, 0L);
    return ok != 0 && m_context != nullptr;
  }

  HANDLE VEMA_Open(const std::wstring& printerName, const std::wstring& portName, DWORD level,
                   DWORD* jobId) override {
    // The job id travels in and out. It is copied back to the caller only when the server returned
    // a non-zero token.
    ULONG id = jobId ? *jobId : 0;
    ULONG token = Call(L"RpcVEMA_Open", [&] {
      return RpcVEMA_Open(m_context, printerName.c_str(), portName.c_str(), level, &id);
    }, 0UL);
    if (token && jobId) *jobId = id;
    return ToHandle(token);
  }
  void VEMA_Close(HANDLE handle) override {
    Call(L"RpcVEMA_Close", [&] {
      RpcVEMA_Close(m_context, ToToken(handle));
      return 0;
    }, 0);
  }
  BOOL VEMA_Test(HANDLE handle) override {
    return Call(L"RpcVEMA_Test", [&] { return RpcVEMA_Test(m_context, ToToken(handle)); }, 0L) != 0;
  }
  DWORD VEMA_GetCurrentJob(HANDLE handle) override {
    return Call(L"RpcVEMA_GetCurrentJob", [&] { return RpcVEMA_GetCurrentJob(m_context, ToToken(handle)); }, 0UL);
  }
  BOOL VEMA_TestJob(HANDLE handle, DWORD job) override {
    return Call(L"RpcVEMA_TestJob", [&] { return RpcVEMA_TestJob(m_context, ToToken(handle), job); }, 0L) != 0;
  }
  BOOL VEMA_SetJobInfo(HANDLE handle, DWORD job, DWORD infoId, const void* value) override {
    // A set value is as large as its info's fixed size (callers pass one).
    CSentValue sent = SentValue(infoId, value, value ? pm::RpcValueSize(infoId) : 0);
    // With a null value, available is 0, so the dummy text is sent.
    return Call(L"RpcVEMA_SetJobInfo", [&] {
      return RpcVEMA_SetJobInfo(m_context, ToToken(handle), job, infoId, sent.size, sent.data);
    }, 0L) != 0;
  }
  BOOL VEMA_GetJobInfo(HANDLE handle, DWORD job, DWORD infoId, void* buffer, DWORD size,
                       DWORD* sizeOut) override {
    // The value sent with the request is read from the caller's buffer, up to the info's fixed
    // size. The capacity is capped at kRpcMaxValue. With no buffer or zero capacity, the stub gets
    // a local one-byte target and capacity 0, so the pointer it receives is never null.
    CSentValue sent = SentValue(infoId, buffer, buffer ? size : 0);
    ULONG capacity = buffer ? std::min<DWORD>(size, pm::kRpcMaxValue) : 0;
    byte none = 0;
    byte* target = buffer && capacity ? static_cast<byte*>(buffer) : &none;
    ULONG returned = 0, reported = 0;
    long ok = Call(L"RpcVEMA_GetJobInfo", [&] {
      return RpcVEMA_GetJobInfo(m_context, ToToken(handle), job, infoId, sent.size, sent.data, capacity, target,
                                &returned, &reported);
    }, 0L);
    // The reported size is written even when the call fails; after a raised call it is 0.
    if (sizeOut) *sizeOut = reported;
    return ok != 0;
  }
  void VEMA_StartProgress(HANDLE handle, DWORD job) override {
    Call(L"RpcVEMA_StartProgress", [&] {
      RpcVEMA_StartProgress(m_context, ToToken(handle), job);
      return 0;
    }, 0);
  }
  void VEMA_EndProgress(HANDLE handle, DWORD job) override {
    Call(L"RpcVEMA_EndProgress", [&] {
      RpcVEMA_EndProgress(m_context, ToToken(handle), job);
      return 0;
    }, 0);
  }
  // Returns the printer part split off "\\server\printer" in ConnectProgressRpc and ignores the
  // argument.
  std::wstring OpenName(const std::wstring&) const override { return m_printerPart; }
  const wchar_t* Transport() const override { return L"rpc"; }
  bool IsBroken() const override { return m_broken; }

 private:
  // The type of the failure literal (0, 0L or 0UL) fixes R, and with it each call's return type.
  // The stub's result is cast to R.
  template <class F, class R>
  R Call(const wchar_t* name, F&& call, R failed) {
    if (m_broken) return failed;
    std::optional<R> result = seh::Guarded([&]() -> R { return static_cast<R>(call()); });
    if (result) return *result;
    m_broken = true;
    CTraceScope trace(L"CProgressMeter::RpcCall");
    trace.Write(L"Exception Error : %ls 0x%08lX\n", name, seh::LastExceptionCode());
    return failed;
  }

  CScopedRpcBinding m_binding;
  PM_RPC_CONTEXT m_context = nullptr;
  std::wstring m_printerPart;
  bool m_broken = false;
};

}  // namespace

// Splits the printer name, chooses the binding, composes and binds the string binding, then
// constructs the object and calls Load. Any failure returns null, and the scoped string and
// binding release themselves on the way out.
std::unique_ptr<CProgressIF> ConnectProgressRpc(const std::wstring& printerName, const std::wstring& interfaceName,
                                                const std::wstring& serviceName, const std::wstring& computerName) {
  CTraceScope trace(L"CProgressMeter::ConnectProgressRpc");
  std::wstring server, printerPart;
  pm::CRpcBinding choice;
  if (!pm::SplitServerPrinter(printerName, &server, &printerPart) ||
      !pm::ChooseRpcBinding(server, serviceName, computerName, &choice)) {
    trace.Write(L"Error : no binding for %ls\n", printerName.c_str());
    return nullptr;
  }
  // Empty parts are passed as null so the runtime leaves them out. For ncalrpc only the protocol
  // sequence is given.
  auto text = [](const std::wstring& s) {
    return s.empty() ? nullptr : reinterpret_cast<RPC_WSTR>(const_cast<wchar_t*>(s.c_str()));
  };
  CScopedRpcString stringBinding;
  RPC_STATUS status = RpcStringBindingComposeW(nullptr, text(choice.protseq), text(choice.networkAddress),
                                               text(choice.endpoint), nullptr, stringBinding.Receive());
  if (status != RPC_S_OK) {
    trace.Write(L"Error : RpcStringBindingCompose %ld\n", status);
    return nullptr;
  }
  CScopedRpcBinding binding;
  status = RpcBindingFromStringBindingW(stringBinding.Get(), binding.Receive());
  trace.Write(L"Binding : %ls => %ld\n", reinterpret_cast<wchar_t*>(stringBinding.Get()), status);
  if (status != RPC_S_OK) return nullptr;
  // The object keeps only the printer part, while Load sends the full "\\server\printer" name.
  auto rpc = std::make_unique<CProgressIFRpc>(std::move(binding), printerPart);
  if (!rpc->Load(printerName, interfaceName)) {
    trace.Write(L"Error : RpcVEMA_Load failed\n");
    return nullptr;
  }
  return rpc;
}

#include "core/progress/pminterface.h"
#include "core/progress/pmrpcbinding.h"
#include "core/progress/pmspooler.h"
#include "foundation/diaglog.h"
#include "foundation/drvfiles.h"

std::unique_ptr<CProgressIF> VEMA_Load(const CPMLoadRequest& request, CPMSpooler& spooler) {
  CTraceScope trace(L"CProgressMeter::VEMA_Load");
  trace.Write(L"Interface : %ls, Printer : %ls, Job : %lu\n", request.interfaceName.c_str(),
              request.printerName.c_str(), request.startJobId);
  // A connection whose job the print server renders itself: the job host
  // runs there, so its operations are reached over RPC.
  if (CurrentSystemFacts().ntFamily && pm::SplitServerPrinter(request.printerName, nullptr, nullptr) &&
      pm::IsEmfDataType(spooler.GetJobDataType(request.printerName, request.startJobId)) &&
      spooler.IsEmfDespooling(request.printerName)) {
    trace.Write(L"Transport : rpc\n");
    return ConnectProgressRpc(request.printerName, request.interfaceName, request.serviceName,
                              spooler.ComputerName());
  }
  trace.Write(L"Transport : library\n");
  return LoadProgressLibrary(request.interfaceName);
}

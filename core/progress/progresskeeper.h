// A progress meter that outlives the call that set it up: a keeper thread
// takes the meter once it follows its job and releases it when the meter's
// worker has ended (the job done or gone, or a stop of the process's
// meters), then gives back the module reference it was handed. Nothing waits
// for the job on the caller's thread, and the caller's library may be
// unloaded by its user meanwhile.
//
//   auto meter = std::make_unique<CProgressMeter>();
//   meter->Initialize(printer, port); ... meter->AddPMJob(jobId, 0);
//   CScopedModule self;   // a reference of its own on the module this code is in
//   GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, address, self.Receive());
//   KeepUntilDone(std::move(meter), std::move(self));
#pragma once
#include <memory>

#include "core/progress/progressmeter.h"
#include "foundation/scopedwin.h"

// True when the keeper took the meter. False when no keeper thread could be
// started: the meter's worker is then stopped (the process's other meters
// go on), the meter released and the module reference given back here.
bool KeepUntilDone(std::unique_ptr<CProgressMeter> meter, CScopedModule moduleReference);

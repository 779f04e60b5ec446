// Jobs that print to a file port: the printer is not reached, so instead of
// monitoring, a short-lived progress meter follows the job and resolves
// whatever the print-job host waits for.
#pragma once
#include <windows.h>

// The driver's job information block describes a job printed to a file
// port (a data byte 7 and a job ID entry holding a job ID above 0); the job
// ID is then written. A block with parts outside its total size is refused.
bool IsPrintingPortFile(const void* jobInfoBlock, DWORD* jobId);

// Hands the job to a progress meter of its own that clears every wait
// reason by itself and lives, on a keeper thread, until its worker has
// ended; returns at once. True when the meter could be initialised, the job
// added and the keeper started.
bool WaitForPrintingCompletion(const wchar_t* printerName, const wchar_t* portName, DWORD jobId);

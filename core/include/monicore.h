// Public interface of monicore.dll: the functions a printer driver or a
// companion program calls. Every export is stdcall with an undecorated name.
#pragma once
#include <windows.h>

#ifdef MONICORE_BUILD
#define MONICORE_API extern "C" __declspec(dllexport)
#else
#define MONICORE_API extern "C" __declspec(dllimport)
#endif

// Genuine-cartridge check. The result through the result pointer:
struct GenuineCheckResult {
  INT32 logoError;   // 1 when at least one cartridge is not genuine
  INT32 userAnswer;  // 1 go on (OK, or no notice shown); 2 the user cancelled in the notice
};
// The detail buffer: packed, 4 + pointer + 16 bytes (28 in the 64-bit
// build, 24 in the 32-bit build).
#pragma pack(push, 1)
struct GenuineCheckEntry {
  BYTE inkCode;      // low byte of the cartridge's ink code
  BYTE colourCode;   // low byte of its ink colour code
  BYTE reserved[2];  // zero
  INT32 logoError;   // 1 not genuine, 0 genuine or not checked
};
struct GenuineCheckDetail {
  INT32 count;                 // always 2
  GenuineCheckEntry* entries;  // the address of entry[0] in this buffer
  GenuineCheckEntry entry[2];  // black cartridge, colour cartridge
};
#pragma pack(pop)
// Checks the printer's cartridges and, when one is not genuine, shows the
// cartridge notice and records the user's answer. *pdwDetailSize gives the
// detail buffer's size; when it is below sizeof(GenuineCheckDetail) (or a
// buffer is missing) that size is stored and -62 answered. 0 checked; -1
// the printer's model or the library is not usable; -50 no printer name;
// -51 no size address; -52 printer or driver not found; -53 port not read;
// -54 no ModelID; -55 resource or bitmap library not usable; -63 the
// status cannot be read or does not report two cartridges; -64 no
// cartridge marked for the check; -65 the chip query failed; other
// negative values come from the bidirectional library.
MONICORE_API LONG WINAPI PrCheckGenuineCartridgeA(LPCSTR pszPrinterName, GenuineCheckResult* pResult,
                                                 void* pDetail, DWORD* pdwDetailSize);
MONICORE_API LONG WINAPI PrCheckGenuineCartridgeW(LPCWSTR pszPrinterName, GenuineCheckResult* pResult,
                                                 void* pDetail, DWORD* pdwDetailSize);

// One-shot status query. Returns the reply length (> 0) and a status buffer
// that the caller frees with PrReleasePrinterStatus, or a negative code.
// PrGetPrinterStatus2 also checks the cartridges when given a byte for it:
// 2 every cartridge genuine, 1 one is not, 0 the check could not be done.
MONICORE_API LONG WINAPI PrGetPrinterStatus(LPCSTR pszPrinterName, HGLOBAL* phStatus);
MONICORE_API LONG WINAPI PrGetPrinterStatus2(LPCWSTR pszPrinterName, HGLOBAL* phStatus, BYTE* pbCartridgeResult);
MONICORE_API void WINAPI PrReleasePrinterStatus(HGLOBAL hStatus);

// Writes the defaults of the printer's monitoring key (sound, tray icon and
// notification switches) from the model's section of the model data file,
// which is looked up when pszModelDataFile is null. 0 written; 1 the printer
// cannot be served or has no monitoring key; 4 the notification defaults
// failed.
MONICORE_API LONG WINAPI PrSetRegDefaultValue(LPCWSTR pszPrinterName, LPCWSTR pszDriverName, LPCWSTR pszPortName,
                                              LPCWSTR pszModelID, LPCWSTR pszModelDataFile);
// Fills the printer information record for the printer: 0 when it can be
// served, 1 otherwise.
MONICORE_API LONG WINAPI PrReleaseRegistry(LPCWSTR pszPrinterName, LPCWSTR pszDriverName, LPCWSTR pszPortName,
                                           LPCWSTR pszModelID);

// Monitoring while the driver prints, called in this order from one thread:
// PrMonitoringStart, PrGetChannel, optionally PrCheckModelID and
// PrGetTimerValue, PrGetStatus on the driver's timer, PrMonitoringEnd.
//
// Starts monitoring for the printer (or the port, when the printer name is
// empty) and holds the bidirectional library until PrMonitoringEnd. With a
// job information block that describes a job printed to a file port, a
// progress meter follows that job instead and monitoring is not started.
// 0 started; 1 not.
MONICORE_API LONG WINAPI PrMonitoringStart(HWND hMonitorWnd, LPCWSTR pszPrinterName, LPCWSTR pszDriverName,
                                           LPCWSTR pszPortName, LPCWSTR pszModelID, LPCWSTR pszModelDataFile,
                                           LPCWSTR pszResourceDll, const void* pJobInfoBlock);
// Opens the printer's first status channel. 0 opened (its number written);
// 1 not (0 written).
MONICORE_API LONG WINAPI PrGetChannel(DWORD* pdwChannel);
// 1 the connected printer is the record's model (letter case aside); 2 it
// is another model; 0 cannot tell.
MONICORE_API LONG WINAPI PrCheckModelID(void);
// Polling interval from the driver's settings (or its resource library);
// *pdwNetwork tells whether the channel is a remote one. -1 on failure.
MONICORE_API LONG WINAPI PrGetTimerValue(DWORD dwChannel, DWORD* pdwNetwork);
// One status poll: stores the reply in the printer's monitoring key and
// tells whether to pop up the status window and play a sound. 1 outputs
// valid; 0 the printer had no status yet; -1 failure.
MONICORE_API LONG WINAPI PrGetStatus(LONG lErrorSwitch, DWORD* pdwPopup, DWORD* pdwSound, DWORD* pdwPrinting,
                                     LONG* plStatusNo, LONG* plSimpleStatusNo);
// Closes the channel and lets go of the library. 0 ended; 1 the library is
// not available.
MONICORE_API LONG WINAPI PrMonitoringEnd(void);

// The status window of a printer, run on the calling thread until it
// closes. View types: 1 pop-up, 2 detail, 3 progress meter for the job in
// pData (a job information block of dwDataLength bytes), 4 progress meter
// without a job. When a status window of the printer is open already, it
// gets the request instead and nothing new opens. 1 when no window could be
// started (status monitoring switched off for the printer, printer or
// resource library not usable); 0 otherwise.
MONICORE_API int WINAPI PrStartView(int nViewType, LPCWSTR pszPrinterName, LPCWSTR pszDriverName,
                                    LPCWSTR pszPortName, LPCWSTR pszModelID, LPCWSTR pszDatFileName,
                                    LPCWSTR pszResourceName, const BYTE* pData, DWORD dwDataLength);
// Opens the Windows print queue window of the printer: 0 when it was asked
// to open, -1 for an empty printer name (or when the system cannot open it).
MONICORE_API int WINAPI PrDisplaySpoolJob(LPCWSTR pszPrinterName, HWND hOwner);
// Ink ordering.
//
// What the ink ordering program passes on from its parameters: the order
// mode ("MENU", "AUTO20", "AUTO10", "AUTO05", "AUTO00"), the cartridges'
// levels (/L: two hexadecimal digits each, "NA", "RE", "WE", "CI"), their
// notify codes (/N) and ink codes (/IC), two decimal digits each.
struct InkOrderParams {
  LPCWSTR pszOrderMode;
  LPCWSTR pszInkLeft;
  LPCWSTR pszNotifyCode;
  LPCWSTR pszInkCode;
};

// Shows the ink order dialog for the printer when the calling program is the
// driver's ink ordering program, the mode is one of the five and the driver
// is set up for ink ordering; returns once the dialog is closed, or at once
// while this program already shows one for the printer. Always 1.
MONICORE_API LONG WINAPI PrPurvexPopUp(LPCWSTR pszPrinterName, LPCWSTR pszDriverName, LPCWSTR pszPortName,
                                       LPCWSTR pszModelID, const InkOrderParams* pParams);
// With mode "MENU": starts the calling program once for every printer of the
// driver (/A, or /ASMRT when the driver's smart ordering library exists, with
// /T, /P, /O, /D and /M). Any other mode does nothing. Always 1.
MONICORE_API LONG WINAPI PrPurvexSameDrvs(LPCWSTR pszDriverName, LPCWSTR pszModelID, LPCWSTR pszMode);

// A link of a category for the printer (2 shop, 6 support, 7 smart
// ordering, 11 introduction, others from the driver's URL library; the low
// byte of dwCategory decides). pszAdditional (may be empty) goes to the URL
// library. *pdwSize is the buffer's size in bytes; it is set to the bytes
// the link needs with its terminating zero. 0 link written; 2 buffer too
// small or null; 1 no link (or no size variable); -1 the printer cannot be
// served.
MONICORE_API LONG WINAPI PrGetGoVelmoUrl(LPCWSTR pszPrinterName, LPCWSTR pszDriverName, LPCWSTR pszPortName,
                                         LPCWSTR pszModelID, DWORD dwCategory, LPCWSTR pszAdditional,
                                         DWORD* pdwSize, LPWSTR pszUrl);

// The package pop-up of one ink, run on the calling thread until it closes
// (the driver's ink monitor program calls it with the values of its
// parameter file): ink number two digits, ink status "L" for low, anything
// else for used up. Shows nothing when a value is missing, the user
// switched the pop-ups off, or the pop-up of that ink is open already.
// Always 1.
MONICORE_API int WINAPI PrPackagePopUp(LPCWSTR pszPrinterName, LPCWSTR pszDriverName, LPCWSTR pszPortName,
                                       LPCWSTR pszModelID, LPCWSTR pszInkNumber, LPCWSTR pszInkStatus);

// Settings and the tray icon, called by the front-end and the driver's
// companion programs.
//
// The monitoring preferences of the printer (or of the port, when the
// printer name is empty), on the caller's thread until they close. 0 OK,
// 1 cancelled (also: monitoring is masked for the printer, or the printer
// cannot be served), -3 the dialog ended otherwise, -1 it could not be shown.
MONICORE_API int WINAPI PrStartPreference(LPCWSTR pszPrinterName, LPCWSTR pszDriverName, LPCWSTR pszPortName,
                                          LPCWSTR pszModelID, LPCWSTR pszDatFileName, LPCWSTR pszResourceName);
// The printer's printing preferences, stored as its defaults when the user
// confirms them; only for the driver's companion program. 1 handled here
// (shown or not); 0 another one is open for the printer.
MONICORE_API int WINAPI PrDocumentProperties(LPCWSTR pszPrinterName);
// Registers and starts the tray agent of every printer of the driver (only
// the one named, when a printer name is given) after an installation. One
// call at a time; always 1.
MONICORE_API int WINAPI PrIconInstall(LPCWSTR pszPrinterName, LPCWSTR pszDriverName, LPCWSTR pszModelID);
// Asks whether the printer gets its tray icon; on yes the icon is
// registered and its agent started, on no the question is not asked again.
// 0 after the dialog; -1 it could not be shown (or another one is open).
MONICORE_API int WINAPI PrEntryIconDlg(LPCWSTR pszPrinterName, LPCWSTR pszDriverName, LPCWSTR pszPortName,
                                       LPCWSTR pszModelID);

// Printing the package pop-up's picture: the bitmap of the package bitmap
// library, at the size it has on the screen, centred in an area 80 mm wide
// and 100 mm high at the top left of a page of the printer, with the
// printer's default device mode. One document, named after the window.
//
//   PrintPackagePicture(printer, title, bitmaps, pictureId, pictureControl);
//
// Caller's thread (the pop-up's); the spooler takes the job.
#pragma once
#include <windows.h>

#include <string>

// False (logged) when there is nothing to print, no device mode, no
// printer device context, or the document fails; pictureControl gives the
// screen resolution (the desktop's when null).
bool PrintPackagePicture(const std::wstring& printerName, const std::wstring& title, HINSTANCE bitmaps,
                         int pictureId, HWND pictureControl);

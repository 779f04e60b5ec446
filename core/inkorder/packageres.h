/* What the package pop-up expects of the driver's package resource library
   (dialogs, strings, ink table) and of its package bitmap library
   (pictures). Plain C definitions, so that resource scripts can include
   this file as well as the code. */
#ifndef STM_INKORDER_PACKAGERES_H
#define STM_INKORDER_PACKAGERES_H

/* The pop-up without a shop link, the pop-up with one, and the print
   confirmation. */
#define IDD_PACKAGE_POPUP 120
#define IDD_PACKAGE_POPUP_SHOP 129
#define IDD_PACKAGE_CONFIRM 121

/* Controls of the pop-ups: print, close, the picture, the message, open the
   shop page (the second form only). */
#define IDC_PACKAGE_PRINT 31141
#define IDC_PACKAGE_CLOSE 31142
#define IDC_PACKAGE_PICTURE 31143
#define IDC_PACKAGE_MESSAGE 31144
#define IDC_PACKAGE_SHOP 31145
/* Buttons of the confirmation and its three texts' controls. */
#define IDC_CONFIRM_PRINT 31151
#define IDC_CONFIRM_CANCEL 31152
#define IDC_CONFIRM_TEXT1 31153
#define IDC_CONFIRM_TEXT2 31154
#define IDC_CONFIRM_TEXT3 31155

/* Strings: caption, print, close, message, the confirmation's three texts,
   open the shop page, and the shop link template (model ID, ink text, site
   number, three texts). */
#define IDS_PACKAGE_CAPTION 31131
#define IDS_PACKAGE_PRINT 31132
#define IDS_PACKAGE_CLOSE 31133
#define IDS_PACKAGE_MESSAGE 31134
#define IDS_CONFIRM_TEXT1 31135
#define IDS_CONFIRM_TEXT2 31136
#define IDS_CONFIRM_TEXT3 31137
#define IDS_PACKAGE_SHOP 31138
#define IDS_PACKAGE_LINK 31139

/* RCDATA: the ink table of the second form (PackageInkTable). */
#define IDR_PACKAGE_INK_TABLE 31190

/* Pictures of the first form: 31199 (cleaning cartridge), 31200 to 31210,
   31221 and 31222. */
#define IDB_PACKAGE_CLEANING 31199
#define IDB_PACKAGE_BLACK 31200

#endif

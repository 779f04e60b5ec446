/* What the status window expects of the driver's resource library: the
   template numbers, the control identifiers of template 102, and the
   strings, bitmaps and icons it loads by number. Plain C definitions, so
   that resource scripts can include this file as well as the code. */
#ifndef STM_STATUSWINDOW_STATUSRES_H
#define STM_STATUSWINDOW_STATUSRES_H

/* Templates. */
#define IDD_STATUS_WINDOW 102
#define IDD_STEP_GUIDE 103
#define IDD_VERSION 104

/* Hidden markers of template 102: band i spans from the top edge of marker
   IDC_BAND_MARKER_FIRST + i to that of the next marker (seven markers for
   six bands). */
#define IDC_BAND_MARKER_FIRST 4000
#define IDC_BAND_MARKER_COUNT 7

/* Message band. */
#define IDC_STATUS_PICTURE 210
#define IDC_STATUS_MESSAGE 212
#define IDC_STATUS_DOCUMENT 213
#define IDC_TROUBLE_SHOOT_BTN 215
#define IDC_TROUBLE_ICON 241
#define IDC_STATUS_LOGO 377
#define IDC_STATUS_TITLE 384

/* Progress band. */
#define IDC_PRN_DOCUMENT 300
#define IDC_PRN_PAGES 301
#define IDC_PRN_REMAIN 302
#define IDC_PRN_ANIMATION 304
#define IDC_PRN_PROGRESS 305
#define IDC_PRN_PAPER 306
#define IDC_PRN_LABEL 307
#define IDC_PRNSTOP_BTN 308
#define IDC_PRNPAUSE_BTN 309
#define IDC_PRNCANCEL_BTN 310
#define IDC_PRN_INKORDER 389
#define IDC_PRN_FRONTEND_BTN 411

/* Support band. */
#define IDC_SUPPORT_BTN 386

/* Ink tank band. */
#define IDC_INK_HEADING 311
#define IDC_CSICINFO_BTN 30600
#define IDC_CSICINFO_TEXT 30601
#define IDC_INK_HEADING_DETAIL 30602
#define IDC_INK_METER_BLACK 390
#define IDC_INK_METER_COLOR 391
#define IDC_INK_NAME_BLACK 359
#define IDC_INK_NAME_COLOR 360
/* Names of further cartridges, in templates that show more than two. */
#define IDC_INK_NAME_3 361
#define IDC_INK_NAME_4 362
#define IDC_INK_NAME_5 363
#define IDC_INK_NAME_6 364

/* Button band (the main button is IDOK). */
#define IDC_SUB_BTN 325
#define IDC_BTN_INKORDER 388
#define IDC_BTN_FRONTEND 410

/* Tip band. */
#define IDC_TIPS_BTN 317
#define IDC_TIP_TEXT 318
#define IDC_TIP_ICON 319
#define IDC_TIP_HELP_BTN 320

/* Step guide dialog (template 103): the page's frames (160 x 120 pixels)
   and text, back, next, cancel; IDOK finishes on the last page. */
#define IDC_GUIDE_FRAMES 230
#define IDC_GUIDE_TEXT 231
#define IDC_GUIDE_BACK 232
#define IDC_GUIDE_NEXT 233
#define IDC_GUIDE_CANCEL 234
#define GUIDE_FRAME_WIDTH 160
#define GUIDE_FRAME_HEIGHT 120

/* Version dialog (template 104). */
#define IDC_VER_DRIVER 289
#define IDC_VER_FRONTEND 290
#define IDC_VER_MONITOR 291
#define IDC_VER_LIBRARY 292
#define IDC_VER_RECEIVER 293
#define IDC_VER_NOTE1 294
#define IDC_VER_NOTE2 295
#define IDC_VER_LIBRARY_LABEL 296
#define IDC_VER_RECEIVER_LABEL 297

/* Service call command (sent by the driver's programs). */
#define IDC_SERVICE_CALL 91

/* System menu command of the version dialog. */
#define IDM_VERSION 912

/* Strings. */
#define IDS_STATUS_CAPTION 1100
#define IDS_VERSION_MENU 1131
#define IDS_MAP_FAILURE 1202
#define IDS_DRIVER_KEY_MISSING 1223
#define IDS_SUPPORT_FAILURE 1225
#define IDS_QVAPI_REPLACED 1233
#define IDS_QVAPI_IN_USE 1234
#define IDS_QVAPI_OTHERS 1235
#define IDS_MONITORING_TIMER 1340 /* local polling period, seconds, when the driver names none */
#define IDS_PAPER_SIZE 1500
#define IDS_MEDIA_TYPE 1560
#define IDS_BUTTON_CLOSE 1600
#define IDS_STOP 1601
#define IDS_PAUSE 1602
#define IDS_RESUME 1603
#define IDS_DISCHARGE_PAPER 1605
#define IDS_INK_CANCEL 1606
#define IDS_INK_RETURN 1608
#define IDS_SUPPORT_CAPTION 1609
#define IDS_SUPPORT_QUESTION 1610
#define IDS_SUPPORT_QUESTION_CAPTION 1611
#define IDS_INK_STOPRESET 1612
#define IDS_INK_OFFLINE_CANCEL 1614
#define IDS_STOPRJ 1622
#define IDS_PAGES 1700
#define IDS_REMAIN_MINUTES 1702
#define IDS_REMAIN_SECONDS 1703
#define IDS_SPECIAL_TIP 2201
#define IDS_SPECIAL_TIP_HELP 2202
#define IDS_TIP_COUNT 2203
#define IDS_TIP_FIRST 2300
#define IDS_TIP_HELP_FIRST 2400
#define IDS_INK_ORDER_LINK 31299

/* Bitmaps (bitmap library, else resource library) and icons. */
#define IDB_PRINTING_FIRST 589 /* 589, 590, 591: printer animation */
#define IDB_PRINTING_FRAMES 3
#define IDB_LOGO 595
#define IDI_STATUS_WINDOW 621
#define IDI_TROUBLE 631
#define IDI_SECTOR_LOW 15110
#define IDI_SECTOR_OUT 15111

/* Sizes of the pictures in pixels. */
#define STATUS_PICTURE_WIDTH 111
#define STATUS_PICTURE_HEIGHT 88
#define LOGO_WIDTH 120
#define LOGO_HEIGHT 42

/* Frame list of a status animation: an RCDATA resource of the bitmap
   library (else the resource library) with 16-bit values: the interval in
   ms (0: the default), the frame count, then the bitmap number of each
   frame. */

#endif

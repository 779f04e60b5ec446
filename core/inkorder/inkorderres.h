/* What the ink order dialog expects of the resource library the ordering
   program hands in: template 140, its controls (each used only when the
   template has it), and the strings and bitmap it loads by number. Plain C
   definitions, so that resource scripts can include this file as well as
   the code. */
#ifndef STM_INKORDER_INKORDERRES_H
#define STM_INKORDER_INKORDERRES_H

#define IDD_INKORDER 140

#define IDC_IO_HEADING 31000       /* heading; string 4200 in the shut-off layout */
#define IDC_IO_MESSAGE 31001       /* main message */
#define IDC_IO_GRAPH 31002         /* place of the sector graph */
#define IDC_IO_GRAPH_LOW 31003     /* its labels: string 2600 */
#define IDC_IO_GRAPH_HIGH 31004    /*   and string 2601 */
#define IDC_IO_BAR 31005           /* bar of the shut-off layout */
#define IDC_IO_METER_BLACK 31010   /* black group ink meter */
#define IDC_IO_METER_COLOR 31011   /* colour group ink meter */
#define IDC_IO_METER_FIRST 31012   /* one ink meter per cartridge from here on */
#define IDC_IO_BUYNOW 31020        /* owner-drawn */
#define IDC_IO_REMIND 31021
#define IDC_IO_CANCEL 31023
#define IDC_IO_POPUP_CHECK 31036
#define IDC_IO_BLACK_LABEL 31040
#define IDC_IO_COLOR_LABEL 31041
#define IDC_IO_PICTURE 31083       /* bitmap 595, 120 x 42 pixels */
#define IDC_IO_TITLE 31084         /* bold red title: string 3555 or 3524 */
#define IDC_IO_NAME_FIRST 31450    /* cartridge names from here on */
#define IDC_IO_TYPES_FIRST 31470   /* cartridge type codes from here on */

#define IDS_IO_GRAPH_LOW 2600
#define IDS_IO_GRAPH_HIGH 2601
#define IDS_IO_TITLE_OUT 3524
#define IDS_IO_TITLE_LOW 3555
#define IDS_IO_SHUTOFF_HEADING 4200
#define IDS_IO_BUY_QUESTION 31080
#define IDS_IO_BUYNOW_NAME 31081
#define IDS_IO_REMIND_NAME 31082
#define IDS_IO_SHOP_PREFIX 31085
#define IDS_IO_CAPTION 31090
#define IDS_IO_LAYOUT 31101
#define IDS_IO_MESSAGE_SHUTOFF 31250  /* + order type - 3, shut-off mode 1 */
#define IDS_IO_BUYNOW_TEXT 31299
#define IDS_IO_MESSAGE 31600          /* + order type - 3, shut-off mode 0 */
#define IDB_IO_PICTURE 595

#endif

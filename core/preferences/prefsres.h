/* What the monitoring preferences, the agent wait dialog and the entry icon
   dialog expect of the driver's resource library (and, for the pictures,
   of its bitmap library): template numbers, control identifiers, strings,
   bitmaps and icons by number. Plain C definitions, so that resource
   scripts can include this file as well as the code. */
#ifndef STM_PREFERENCES_PREFSRES_H
#define STM_PREFERENCES_PREFSRES_H

/* Templates. */
#define IDD_STMENV 100       /* monitoring preferences */
#define IDD_STMENV2 101      /* the same with the ink-ordering check boxes */
#define IDD_SAGENT_WAIT 111  /* shown while the shared-printer agent is switched */
#define IDD_ENTRY_ICON 145   /* asks whether the printer gets its tray icon */

/* Monitoring preferences (templates 100 and 101). */
#define IDC_NTFY_LIST 200       /* notifications: list view, two columns */
#define IDC_SOUND_LABEL 201     /* text: string 612 */
#define IDC_SOUND_CHECK 202
#define IDC_DEFAULT_BTN 203     /* restores the model's defaults */
#define IDC_ICON_LABEL 204      /* text: string 611 */
#define IDC_ICON_PICKER 205     /* list view of the three tray icons */
#define IDC_TRAYICON_CHECK 206
#define IDC_ICON_PREVIEW 207    /* static picture */
#define IDC_SHARED_CHECK 208    /* shared-printer monitoring, before Windows XP */
#define IDC_NTFY_GROUP 220
#define IDC_ICON_GROUP 221
#define IDC_PREFS_LABEL1 222
#define IDC_PREFS_LABEL2 223
#define IDC_IO_POPUP_CHECK 31036   /* template 101: ink order pop-up */
#define IDC_BANNER_CHECK 31037     /* template 101: promotion banner, text string 250 */
#define IDC_ENVCHECK_CHECK 31038   /* template 101: text string 260 */

/* The context menu's one command. */
#define IDM_PREFS_WHATSTHIS 243

/* Agent wait dialog (template 111). */
#define IDC_WAIT_TEXT 222

/* Entry icon dialog (template 145). */
#define IDC_ENTRY_PICTURE 245
#define IDC_ENTRY_TEXT 246

/* Strings. */
#define IDS_PREFS_WHATSTHIS 244
#define IDS_ENTRY_ICON_TEXT 247
#define IDS_BANNER_CHECK 250
#define IDS_ENVCHECK_CHECK 260
#define IDS_ICON_LABEL 611
#define IDS_SOUND_LABEL 612
#define IDS_NTFY_COUNT 1000      /* decimal number of notification items */
#define IDS_NTFY_FIRST 1001      /* text of item k is string 1001 + k */
#define IDS_PREFS_MSG_CAPTION 1100
#define IDS_NTFY_COLUMN0 1120
#define IDS_NTFY_COLUMN1 1121
#define IDS_NTFY_ON 1122
#define IDS_NTFY_OFF 1123
#define IDS_IPX_AGENT_OFF 1226
#define IDS_PREFS_TITLE 1360
#define IDS_WAIT_TEXT 3003

/* Bitmaps: the notification list's state images (off, on; 16 x 16 each)
   and the tray previews, 500 for the switched-off icon and 501 + n for
   icon n. */
#define IDB_NTFY_STATES 400
#define IDB_PREVIEW_OFF 500
#define IDB_PREVIEW_FIRST 501

/* Icons of the picker (icon n is 700 + n), the tray agent's own. */
#define IDI_PICKER_FIRST 700
#define PICKER_ICON_COUNT 3

#endif

/* Identifiers of the tray agent's resources in the sample driver's resource
   library (sxres.dll) and bitmap library (sxbmp.dll). */
#pragma once

/* Tray icons a user chooses from (TrayIconSelected 0, 1, 2), 16 and 32 px. */
#define IDI_TRAY_ICON_0 700
#define IDI_TRAY_ICON_1 701
#define IDI_TRAY_ICON_2 702

/* The tray menu: its first sub-menu is the pop-up. The first entry is
   replaced by the printer's name (command 900); 901 opens the preferences. */
#define IDR_TRAY_MENU 801
#define IDM_TRAY_STATUS 900
#define IDM_TRAY_PREFERENCES 901

/* Driver-defined menu entries: string and bitmap share the command ID. */
#define IDM_TRAY_NOZZLE_CHECK 920
#define IDM_TRAY_HEAD_CLEANING 921
#define IDM_TRAY_HEAD_ALIGNMENT 922
#define IDM_TRAY_ORDER_INK 923
#define IDM_TRAY_DRIVER_UPDATE 924

/* Identifiers of the sample driver's resource library (sxres.dll). Shared by
   the resource scripts and the tests that open its dialogs. */
#pragma once

/* Ink meter marks: warning and error images in four sizes (24, 20, 16 and
   12 pixels, at ID, ID + 4, ID + 8, ID + 12), each with its mask at ID + 2. */
#define IDB_MARK_WARNING_24 15000
#define IDB_MARK_ERROR_24 15001
#define IDB_MARK_WARNING_24_MASK 15002
#define IDB_MARK_ERROR_24_MASK 15003
#define IDB_MARK_WARNING_20 15004
#define IDB_MARK_ERROR_20 15005
#define IDB_MARK_WARNING_20_MASK 15006
#define IDB_MARK_ERROR_20_MASK 15007
#define IDB_MARK_WARNING_16 15008
#define IDB_MARK_ERROR_16 15009
#define IDB_MARK_WARNING_16_MASK 15010
#define IDB_MARK_ERROR_16_MASK 15011
#define IDB_MARK_WARNING_12 15012
#define IDB_MARK_ERROR_12 15013
#define IDB_MARK_WARNING_12_MASK 15014
#define IDB_MARK_ERROR_12_MASK 15015

/* Control test dialog: one ink meter per drawing form and two track bars
   (large and small style). */
#define IDD_CONTROLS_TEST 19000
#define IDC_METER_SINGLE 19001
#define IDC_METER_INK 19002
#define IDC_METER_MULTI 19003
#define IDC_METER_TANK 19004
#define IDC_METER_CYLINDER 19005
#define IDC_METER_SPARE 19006
#define IDC_TRACK_LARGE 19010
#define IDC_TRACK_SMALL 19011
#define IDC_TEST_CAPTION 19020

/* Dialog base test dialog, in the "MS Sans Serif" font. */
#define IDD_DIALOGBASE_TEST 19100
#define IDC_DIALOGBASE_EDIT 19101

// Resource numbers of the cartridge notices and the check's wait window in
// the driver's resource library (and the bitmap library's icon).
#pragma once

// Controls of the notices.
#define IDC_CSIC_NOTICE_OK 32102
#define IDC_CSIC_NOTICE_HELP 32103
#define IDC_CSIC_NOTICE_BUY 32104
#define IDC_CSIC_NOTICE_MAIN 32110
#define IDC_CSIC_NOTICE_HIDDEN 32111
#define IDC_CSIC_NOTICE_LINE1 32112
#define IDC_CSIC_NOTICE_LINE2 32113
#define IDC_CSIC_NOTICE_LINE3 32114
#define IDC_CSIC_NOTICE_LINE4 32115
#define IDC_CSIC_NOTICE_CARTRIDGE1 32900
#define IDC_CSIC_NOTICE_CARTRIDGE2 32901

// Strings and icons common to the notices.
#define IDS_CSIC_NOTICE_CAPTION 32122
#define IDS_CSIC_NOTICE_BUY_LINK 33012
#define IDI_CSIC_NOTICE 32125      // resource library
#define IDI_CSIC_NOTICE_ALT 32124  // bitmap library

// Templates: the check's wait window and the four notices.
#define IDD_CSIC_WAIT 107
#define IDD_CSIC_NOTICE 132
#define IDD_CSIC_NOTICE2 133
#define IDD_CSIC_NOTICE3 134
#define IDD_CSIC_NOTICE4 135

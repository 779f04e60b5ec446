/* What the cartridge information dialog expects of the driver's resource
   library (template, controls, strings) and of its bitmap library, else
   resource library (ink icons). Plain C definitions, so that resource
   scripts can include this file as well as the code. */
#ifndef STM_CONSUMABLES_INKINFORES_H
#define STM_CONSUMABLES_INKINFORES_H

#define IDD_INK_INFO 106

/* Per cartridge column: production date, name, type text, maker text, icon. */
#define IDC_CSIC_DATE_BLACK 30615
#define IDC_CSIC_NAME_BLACK 30616
#define IDC_CSIC_TYPE_BLACK 30618
#define IDC_CSIC_MAKER_BLACK 30619
#define IDC_CSIC_DATE_COLOR 30620
#define IDC_CSIC_NAME_COLOR 30621
#define IDC_CSIC_TYPE_COLOR 30623
#define IDC_CSIC_MAKER_COLOR 30624
#define IDC_CSIC_ICON_BLACK 420
#define IDC_CSIC_ICON_COLOR 421

/* Strings: the placeholder of a field without data, the production date
   (year and month, two integers), the text shown for a genuine maker text,
   and the type texts of the known black (30780 + n for key BLACKnn) and
   colour (30800 + n for COLORnn) cartridges. */
#define IDS_CSIC_PLACEHOLDER 30690
#define IDS_CSIC_DATE 30691
#define IDS_CSIC_GENUINE 30692
#define IDS_CSIC_BLACK_TYPE_FIRST 30780
#define IDS_CSIC_COLOR_TYPE_FIRST 30800

/* Ink icons of InkIconTable: 779 to 790 (781 unused), one per kind of
   cartridge the printer reports. */
#define IDI_INK_FIRST 779
#define IDI_INK_LAST 790

#endif

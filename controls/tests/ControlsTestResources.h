// Resources of the controls tests.
#pragma once

#define IDR_PICTURE_PNG 300
#define IDR_EMPTY_PNG 301
#define IDR_NOT_AN_IMAGE 302
#define IDR_SHAPE_SVG 310
#define IDR_EMPTY_SVG 311
#define IDB_HELP_24 320
#define IDB_HELP_32 321
#define IDD_HELP_DIALOG 330
// Shared by the buttons the tests make in code and the one in the dialog template.
#define IDC_HELP_BUTTON 9
#define IDD_FIELDS 340
#define IDC_FIELD_LABEL 341
#define IDC_OTHER_EDIT 342
#define IDC_RADIO 343

/*
 * Numbers the dialog templates and child controls the tests use: templates from 500, controls from
 * 601, with IDC_HEAD apart at 1059. No number repeats, so looking up a control in a page by number
 * is unambiguous.
 */
#pragma once
// Templates and controls of the settings dialog's tests.
#define IDD_BINDING_PAGE 500
#define IDD_POPUP_PAGE 501
#define IDD_SECOND_PAGE 502
#define IDC_EDIT 601
#define IDC_EDIT_GLYPH 602
#define IDC_INT_EDIT 603
#define IDC_INT_GLYPH 604
#define IDC_UNITS_EDIT 605
#define IDC_UNITS_LABEL 606
#define IDC_SPIN_EDIT 607
#define IDC_SPIN_LABEL 608
#define IDC_SPIN 609
#define IDC_APD 610
#define IDC_GROUP_EDIT 611
#define IDC_GROUP_GLYPH 612
#define IDC_ENUM_A 613
#define IDC_ENUM_B 614
#define IDC_ON 615
#define IDC_OFF 616
#define IDC_LABEL 617
#define IDC_FRAME 618
#define IDC_FIRST 620
#define IDC_FIRST_GLYPH 621
#define IDC_SECOND 622
#define IDC_SECOND_GLYPH 623
#define IDC_HEAD 1059

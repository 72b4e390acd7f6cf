#pragma once
// Resource ids of the window library tests.
#define IDD_OWL_TEST 1001
#define IDC_OWL_TEST_EDIT 201
#define IDS_OWL_TEST_TEXT 301
#define IDD_OWL_TEST_LANGUAGES 1002
#define IDA_OWL_TEST 1003
#define CM_OWL_TEST_F5 401
#define CM_OWL_TEST_CTRL_F5 402

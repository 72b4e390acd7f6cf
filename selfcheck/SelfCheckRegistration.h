// The module's self-checks as the host's test runner gets them.
#pragma once

#include <windows.h>

// Makes the nine self-checks and hands each to the host's test registry as soon as it is
// made, in this order: CAPPeakDet, ERStimDet, CalcBase, CalcBase TestAR, CalcAMax,
// CalcBase2, CalcBulk, EventData, then the document test. The registry's reference is
// their only one; a test it refuses is freed again. Without a registry nothing is made.
// S_OK, or the error of a framework out of reach, which ends the registration.
HRESULT RegisterSelfChecks();

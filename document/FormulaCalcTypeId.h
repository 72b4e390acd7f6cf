// The class id of the host's formula calculation, which installs an expression on a channel
// or a formula object.
#pragma once

// The type index of the host's formula-calculation GUID shifted left by 16 (sub-kind 0),
// asked of the framework once.
unsigned long GetFormulaCalcTypeId();
// The class id of the host formula calculation's settings: the calculation's id plus 1.
unsigned long GetFormulaCalcTypeId1();

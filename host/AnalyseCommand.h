// "analyse [SOURCE]": the module's peak analysis over a recording until the analysis
// document exists: the chain of detector and calculation stages that the module registers,
// evaluated like "eval" and printed one row per peak.
#pragma once

#include "host/calc/FunctionTable.h"

#include <ostream>
#include <string>
#include <vector>

namespace Host::Calc {

// cappeakdet(ch1, minHeight) wrapped in calcbase, calcamax, calcbase2 and calcbulk, each
// over ch1, as far as the table holds them in that order; empty when it has no "cappeakdet".
std::wstring AnalysisExpression(const FunctionTable& functions, double minHeight);

// SOURCE as for eval; the synthetic action potentials "ap" when none is given. The
// expression goes to err, the rows to out. Exit codes as for eval; 1 also when the module
// registers no peak detector.
int RunAnalyse(const std::vector<std::wstring>& args, const FunctionTable& functions, std::wostream& out,
               std::wostream& err);

} // namespace Host::Calc

/*
 * Builds a nested expression out of the detector and calculation stages that the function table
 * holds, then passes it with the chosen source to RunEval, whose result becomes the exit code.
 */
#include "host/AnalyseCommand.h"

#include "host/calc/EvalCommand.h"

#include <sstream>

namespace Host::Calc {

namespace {

// 20 mV: well above the noise of the recordings, well below a spike.
constexpr double kMinHeight = 0.02;

} // namespace

std::wstring AnalysisExpression(const FunctionTable& functions, double minHeight)
{
    if (!functions.Find(L"cappeakdet"))
        return std::wstring();
    std::wostringstream detector;
    detector << L"cappeakdet(ch1, " << minHeight << L")";
    std::wstring expression = detector.str();
    // Each stage wraps the text built so far, so the detector stays innermost. With only calcbase
    // and calcamax registered and a height of 0.02, the result is calcamax(ch1, calcbase(ch1,
    // cappeakdet(ch1, 0.02))). The first missing stage ends the chain, even when later ones are
    // registered.
    for (const wchar_t* stage : {L"calcbase", L"calcamax", L"calcbase2", L"calcbulk"}) {
        if (!functions.Find(stage))
            break;
        expression = std::wstring(stage) + L"(ch1, " + expression + L")";
    }
    return expression;
}

int RunAnalyse(const std::vector<std::wstring>& args, const FunctionTable& functions, std::wostream& out,
               std::wostream& err)
{
    if (args.size() > 1) {
        err << L"usage: analyse [FILE.csv | signal | sine | ap | cardiac | evoked]\n";
        return 2;
    }
    const std::wstring expression = AnalysisExpression(functions, kMinHeight);
    if (expression.empty()) {
        err << L"analyse: the module registers no peak detector (cappeakdet)\n";
        return 1;
    }
    const std::wstring source = args.empty() ? L"ap" : args[0];
    err << L"analyse: " << expression << L" over " << source << L"\n";
    return RunEval({expression, source}, functions, out, err);
}

} // namespace Host::Calc

// A parsed expression bound to what it names: channels, host objects, built-in functions
// and the module's functions. A program is either a formula (a sample for every tick) or
// a call of a module function (events), whose sources are formulas or further calls.
#pragma once

#include "host/calc/Expression.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Host::Calc {

struct FunctionParam
{
    std::wstring name;
    double lower = 0.0;
    double upper = 0.0;
    LONG flags = 0;
};

// What a module function's class object tells about it.
struct FunctionInfo
{
    std::wstring name;
    std::vector<std::wstring> aliases;
    std::wstring description;
    LONG typeId = 0;
    int sourceCount = 0;
    LONG functionFlags = 0;
    LONG resultFlags = 0;
    std::vector<FunctionParam> params; // sources first, then values and limits
    // The class object's source check: S_OK, S_FALSE, or E_INVALIDARG for no such source.
    // Empty: any source of the right number is taken.
    std::function<HRESULT(int index, LONG flags)> acceptsSource;

    // Functions built on the engine's enumerator template take their argument text with
    // a leading word and integer; they report function flags, the others report none.
    bool TemplateForm() const { return functionFlags != 0; }
};

// What the program's names are looked up in. Every lookup is optional.
class BindContext
{
public:
    virtual ~BindContext() = default;
    // name in lower case
    virtual const FunctionInfo* FindFunction(const std::wstring& /*lowerName*/) { return nullptr; }
    // The expression a host object holds, by its key text.
    virtual bool FindObjectText(const std::wstring& /*key*/, std::wstring& /*text*/) { return false; }
    // The expression of calculated channel index (0-based: vch1 is 0).
    virtual bool FindCalculatedChannel(int /*index*/, std::wstring& /*text*/) { return false; }
    // The number of recorded channels, or -1 when not known.
    virtual int ChannelCount() { return -1; }
};

// A formula, evaluated for a block of ticks at a time.
struct SampleExpr
{
    enum class Op {
        Constant,
        Time,
        Input, // input: index into Program::inputs
        Negate,
        Add,
        Subtract,
        Multiply,
        Divide,
        Power,
        Sin,
        Cos,
        Tan,
        Exp,
        Abs,
        Sqrt,
        Threshold,
    };
    Op op = Op::Constant;
    double value = 0.0;
    int input = 0;
    std::vector<std::unique_ptr<SampleExpr>> args;
};

struct EventCall;

// One source of a module function: a formula over channels or the events of a call.
struct CallSource
{
    std::unique_ptr<SampleExpr> samples;
    std::unique_ptr<EventCall> events;
};

struct EventCall
{
    const FunctionInfo* function = nullptr;
    size_t position = 0; // of the call in the text
    std::wstring argumentText;
    std::vector<CallSource> sources; // in the function's source order
};

// A recorded channel a program reads.
struct ChannelInput
{
    int channel = 0;    // 0-based
    wchar_t prefix = 0; // 0 or 'r'
};

struct Program
{
    std::vector<ChannelInput> inputs;
    std::unique_ptr<SampleExpr> samples; // set for a formula
    std::unique_ptr<EventCall> events;   // set for a call of a module function

    bool IsFormula() const { return samples != nullptr; }
};

// Parses and binds; throws ExpressionError naming the fault and where it lies.
Program Compile(const std::wstring& text, BindContext& context);

// Evaluates count samples of a formula from the record's tick firstTick; inputs[i] holds
// the count samples of Program::inputs[i] from that tick.
void Evaluate(const SampleExpr& expr, int64_t firstTick, double secondsPerTick,
              const std::vector<const float*>& inputs, size_t count, double* out);

} // namespace Host::Calc

/*
 * Turns a parsed expression into a program in one recursive walk, and evaluates formulas over
 * blocks of ticks. Each node binds to either samples or events, and the program's list of inputs
 * grows as channels are met. Objects and calculated channels are bound from their own text where
 * they are named, so the finished tree no longer refers to them. Constant parts are folded during
 * the walk, which the number arguments of module functions rely on. Evaluation then needs one
 * buffer for each input, in the order the walk listed them.
 */
#include "host/calc/Program.h"

#include "platform/hostapi/ICalcNumericParamsFuncClass.h"

#include <algorithm>
#include <cmath>

namespace Host::Calc {

namespace {

using Op = SampleExpr::Op;

struct Builtin
{
    const wchar_t* name;
    Op op;
    size_t arity;
};

// Names are in lower case because they are compared with a lowered name. The arity must be 1 or 2,
// since Apply and EvaluateInto know no third operand.
constexpr Builtin kBuiltins[] = {
    {L"sin", Op::Sin, 1},
    {L"cos", Op::Cos, 1},
    {L"tan", Op::Tan, 1},
    {L"exp", Op::Exp, 1},
    {L"abs", Op::Abs, 1},
    {L"sqrt", Op::Sqrt, 1},
    {L"threshold", Op::Threshold, 2},
};

const Builtin* FindBuiltin(const std::wstring& lower)
{
    for (const auto& b : kBuiltins)
        if (lower == b.name)
            return &b;
    return nullptr;
}

// Serves both folding and evaluation, so a folded constant equals what each sample would have
// given. Operations of one operand ignore b. Results are not checked here: the square root of -1
// is NaN and goes on as a value.
double Apply(Op op, double a, double b)
{
    switch (op) {
    case Op::Negate:
        return -a;
    case Op::Add:
        return a + b;
    case Op::Subtract:
        return a - b;
    case Op::Multiply:
        return a * b;
    case Op::Divide:
        return a / b;
    case Op::Power:
        return std::pow(a, b);
    case Op::Sin:
        return std::sin(a);
    case Op::Cos:
        return std::cos(a);
    case Op::Tan:
        return std::tan(a);
    case Op::Exp:
        return std::exp(a);
    case Op::Abs:
        return std::fabs(a);
    case Op::Sqrt:
        return std::sqrt(a);
    case Op::Threshold:
        // The comparison is strict: a value equal to the threshold gives 0, and so does NaN.
        return a > b ? 1.0 : 0.0;
    default:
        return 0.0;
    }
}

std::unique_ptr<SampleExpr> MakeConstant(double value)
{
    auto e = std::make_unique<SampleExpr>();
    e->op = Op::Constant;
    e->value = value;
    return e;
}

// An operation over bound arguments, folded to a constant when every argument is one.
std::unique_ptr<SampleExpr> MakeOp(Op op, std::vector<std::unique_ptr<SampleExpr>> args)
{
    // The list must not be empty: all_of would be true for it and args[0] would be read. 2 * 3
    // folds to the constant 6, while (ch1 * 2) * 3 stays as two operations because the inner one
    // reads a channel.
    const bool constant =
        std::all_of(args.begin(), args.end(), [](const auto& a) { return a->op == Op::Constant; });
    if (constant)
        return MakeConstant(Apply(op, args[0]->value, args.size() > 1 ? args[1]->value : 0.0));
    auto e = std::make_unique<SampleExpr>();
    e->op = op;
    e->args = std::move(args);
    return e;
}

Op BinaryOp(wchar_t c)
{
    switch (c) {
    case L'+':
        return Op::Add;
    case L'-':
        return Op::Subtract;
    case L'*':
        return Op::Multiply;
    case L'/':
        return Op::Divide;
    default:
        return Op::Power;
    }
}

std::wstring Ordinal(size_t i)
{
    return L"argument " + std::to_wstring(i + 1);
}

// What a bound node gives: samples or events.
struct Bound
{
    // BindNode sets exactly one of the two, so a caller that finds no events can use samples
    // without a null check.
    std::unique_ptr<SampleExpr> samples;
    std::unique_ptr<EventCall> events;
};

// Texts of objects and calculated channels are bound where they are named; a fault in
// them is reported at the name, with the object's own text and offset in the message.
constexpr int kMaxNesting = 32;

class Binder
{
public:
    Binder(BindContext& context, Program& program) : mContext(context), mProgram(program) {}

    // What is returned keeps nothing of the parsed tree; values and positions are copied out of
    // it.
    Bound BindText(const std::wstring& text) { return BindNode(*ParseExpression(text)); }

private:
    Bound BindNode(const Node& node)
    {
        switch (node.kind) {
        case NodeKind::Number:
            return {MakeConstant(node.value), nullptr};
        case NodeKind::Time: {
            auto e = std::make_unique<SampleExpr>();
            e->op = Op::Time;
            return {std::move(e), nullptr};
        }
        case NodeKind::Channel:
            return BindChannel(node);
        case NodeKind::Reference:
            return BindReference(node);
        case NodeKind::Negate: {
            std::vector<std::unique_ptr<SampleExpr>> args;
            args.push_back(BindSamples(*node.args[0]));
            return {MakeOp(Op::Negate, std::move(args)), nullptr};
        }
        case NodeKind::Binary: {
            std::vector<std::unique_ptr<SampleExpr>> args;
            args.push_back(BindSamples(*node.args[0]));
            args.push_back(BindSamples(*node.args[1]));
            return {MakeOp(BinaryOp(node.op), std::move(args)), nullptr};
        }
        case NodeKind::Call:
            return BindCall(node);
        }
        throw ExpressionError(L"unknown expression", node.position);
    }

    // For places where only a value makes sense, such as operands and built-in arguments: events
    // are refused at the node that gives them.
    std::unique_ptr<SampleExpr> BindSamples(const Node& node)
    {
        Bound b = BindNode(node);
        if (b.events)
            throw ExpressionError(
                b.events->function->name + L" gives events, which cannot be used as a value", node.position);
        return std::move(b.samples);
    }

    Bound BindChannel(const Node& node)
    {
        // A calculated channel has no input of its own. Its expression is bound in place, so it
        // may also give events when that expression is a call of a module function.
        if (node.prefix == L'v') {
            std::wstring text;
            if (!mContext.FindCalculatedChannel(node.index, text))
                throw ExpressionError(L"no calculated channel vch" + std::to_wstring(node.index + 1),
                                      node.position);
            return BindNested(text, L"vch" + std::to_wstring(node.index + 1), node.position);
        }
        const int count = mContext.ChannelCount();
        // With 4 channels, index 3 (ch4) passes and index 4 (ch5) is refused. A count of -1 means
        // the number is not known, and the check is skipped.
        if (count >= 0 && node.index >= count)
            throw ExpressionError(L"no channel ch" + std::to_wstring(node.index + 1) + L" in the data",
                                  node.position);
        auto& inputs = mProgram.inputs;
        // The same channel with the same prefix shares one input, also across nested texts, as
        // they all bind into one program. ch1 + ch1 therefore needs a single buffer.
        auto found = std::find_if(inputs.begin(), inputs.end(), [&](const ChannelInput& in) {
            return in.channel == node.index && in.prefix == node.prefix;
        });
        if (found == inputs.end())
            found = inputs.insert(inputs.end(), ChannelInput{node.index, node.prefix});
        auto e = std::make_unique<SampleExpr>();
        e->op = Op::Input;
        // An index is stored, not a pointer, because inputs may still grow and move. For ch3 +
        // ch1, ch3 is input 0 and ch1 is input 1.
        e->input = static_cast<int>(found - inputs.begin());
        return {std::move(e), nullptr};
    }

    Bound BindReference(const Node& node)
    {
        std::wstring text;
        if (!mContext.FindObjectText(node.name, text))
            throw ExpressionError(L"unknown name '" + node.name + L"'", node.position);
        return BindNested(text, node.name, node.position);
    }

    Bound BindNested(const std::wstring& text, const std::wstring& what, size_t position)
    {
        // An object can be reached by key text and by vchN, and the two are not matched here. A
        // loop still ends, once either name comes round again.
        if (std::find(mOpen.begin(), mOpen.end(), LowerName(what)) != mOpen.end())
            throw ExpressionError(what + L" refers to itself", position);
        if (mOpen.size() >= kMaxNesting)
            throw ExpressionError(what + L" is nested too deeply", position);
        // The stack holds only what is being bound now, so Formula1 + Formula1 is allowed: the
        // first use is popped before the second begins. Hence it must be popped on the fault path
        // too.
        mOpen.push_back(LowerName(what));
        try {
            Bound b = BindText(text);
            mOpen.pop_back();
            return b;
        } catch (const ExpressionError& e) {
            mOpen.pop_back();
            // The inner offset means nothing in the outer text, so the position becomes that of
            // the name. Through several levels the messages chain from the outermost object
            // inwards.
            throw ExpressionError(L"in " + what + L" (\"" + text + L"\"): " + e.Text(), position);
        }
    }

    Bound BindCall(const Node& node)
    {
        const std::wstring lower = LowerName(node.name);
        // Built-ins are looked up first, so a module function of the same name is not reached.
        if (const Builtin* b = FindBuiltin(lower)) {
            // This check guarantees MakeOp the operands that the operation reads.
            if (node.args.size() != b->arity)
                throw ExpressionError(node.name + L" takes " + std::to_wstring(b->arity) +
                                          (b->arity == 1 ? L" argument" : L" arguments") + L", not " +
                                          std::to_wstring(node.args.size()),
                                      node.position);
            std::vector<std::unique_ptr<SampleExpr>> args;
            for (const auto& a : node.args)
                args.push_back(BindSamples(*a));
            return {MakeOp(b->op, std::move(args)), nullptr};
        }
        const FunctionInfo* f = mContext.FindFunction(lower);
        if (!f)
            throw ExpressionError(L"unknown function '" + node.name + L"'", node.position);
        return {nullptr, BindModuleCall(node, *f)};
    }

    std::wstring ParamName(const FunctionInfo& f, size_t i)
    {
        std::wstring text = f.name + L": " + Ordinal(i);
        if (i < f.params.size() && !f.params[i].name.empty())
            text += L" (" + f.params[i].name + L")";
        return text;
    }

    std::unique_ptr<EventCall> BindModuleCall(const Node& node, const FunctionInfo& f)
    {
        const size_t given = node.args.size();
        // A negative count is taken as 0; cast directly it would become a huge unsigned number.
        const size_t sources = static_cast<size_t>(std::max(f.sourceCount, 0));
        if (given > f.params.size())
            throw ExpressionError(f.name + L" takes at most " + std::to_wstring(f.params.size()) +
                                      L" arguments; " + Ordinal(f.params.size()) + L" is one too many",
                                  node.args[f.params.size()]->position);
        // Only sources are compulsory. The index of the first missing one equals the number given:
        // with 1 of 2 given, argument 2 is reported. Testing end keeps the subtraction from
        // wrapping at 0.
        if (given < sources)
            throw ExpressionError(ParamName(f, given) + L" is missing",
                                  node.end > 0 ? node.end - 1 : node.position);

        auto call = std::make_unique<EventCall>();
        // The call points to the context's FunctionInfo and does not copy it, so that must outlive
        // the program.
        call->function = &f;
        call->position = node.position;
        for (size_t i = 0; i < sources; ++i) {
            const Node& arg = *node.args[i];
            Bound b = BindNode(arg);
            const LONG offered = b.events ? kCalcEventSource : kCalcChannelSource;
            const HRESULT accepted = f.acceptsSource ? f.acceptsSource(static_cast<int>(i), offered) : S_OK;
            // Compared with S_OK itself, because S_FALSE is a success code to SUCCEEDED yet means
            // refusal here.
            if (accepted != S_OK) {
                // The check is asked again for both kinds only to word the message by what this
                // source would take.
                const bool wantsEvents =
                    f.acceptsSource && f.acceptsSource(static_cast<int>(i), kCalcEventSource) == S_OK;
                const bool wantsChannel =
                    f.acceptsSource && f.acceptsSource(static_cast<int>(i), kCalcChannelSource) == S_OK;
                std::wstring want = wantsEvents    ? L"the events of a function"
                                    : wantsChannel ? L"a channel or formula"
                                                   : L"a source this function takes";
                throw ExpressionError(ParamName(f, i) + L" must be " + want, arg.position);
            }
            CallSource source;
            source.samples = std::move(b.samples);
            source.events = std::move(b.events);
            call->sources.push_back(std::move(source));
        }

        std::vector<std::wstring> numbers;
        for (size_t i = sources; i < given; ++i) {
            const Node& arg = *node.args[i];
            Bound b = BindNode(arg);
            // Events are tested first, as samples is null then. Folding lets 2 * 3 pass as 6,
            // while ch1 is refused; 1 / 0 folds to infinity and fails the next test.
            if (b.events || b.samples->op != Op::Constant)
                throw ExpressionError(ParamName(f, i) + L" must be a number", arg.position);
            if (!std::isfinite(b.samples->value))
                throw ExpressionError(ParamName(f, i) + L" is not a finite number", arg.position);
            numbers.push_back(FormatNumber(b.samples->value));
        }
        std::wstring text;
        if (f.TemplateForm()) {
            // Word, integer, every value (-1: the default), then the four limits: all zero for
            // the whole recording, else an end left out is open.
            text = f.name + L" 0";
            // Cannot wrap: the checks above ensure sources <= given <= params.size().
            const size_t count = f.params.size() - sources;
            const size_t limitsAt = count >= 4 ? count - 4 : count;
            const bool anyLimit = numbers.size() > limitsAt;
            for (size_t i = numbers.size(); i < count; ++i) {
                const bool limit = i >= limitsAt;
                // With six values, limitsAt is 2. Given only 5, the text ends "5 -1 0 0 0 0";
                // given 5, 7 and 10, it ends "5 7 10 0 2147483647 2147483647", as one limit is
                // enough to leave the other ends open.
                numbers.push_back(!limit ? L"-1" : (!anyLimit || i < limitsAt + 2) ? L"0" : L"2147483647");
            }
        }
        // Without the template form, omitted numbers are not filled in, and a call with none has
        // an empty argument text.
        for (const auto& n : numbers)
            text += (text.empty() ? L"" : L" ") + n;
        call->argumentText = text;
        return call;
    }

    BindContext& mContext;
    Program& mProgram;
    std::vector<std::wstring> mOpen; // objects and calculated channels being bound
};

void EvaluateInto(const SampleExpr& e, int64_t firstTick, double secondsPerTick,
                  const std::vector<const float*>& inputs, size_t count, double* out)
{
    switch (e.op) {
    case Op::Constant:
        std::fill(out, out + count, e.value);
        return;
    case Op::Time:
        for (size_t i = 0; i < count; ++i)
            out[i] = static_cast<double>(firstTick + static_cast<int64_t>(i)) * secondsPerTick;
        return;
    case Op::Input: {
        // A missing buffer makes at() throw; the length of a buffer is not checked and must be at
        // least count.
        const float* in = inputs.at(static_cast<size_t>(e.input));
        for (size_t i = 0; i < count; ++i)
            out[i] = in[i];
        return;
    }
    default:
        break;
    }
    // The left operand is computed straight into out and then overwritten in place, so a chain of
    // operations on the left needs no further buffer.
    EvaluateInto(*e.args[0], firstTick, secondsPerTick, inputs, count, out);
    if (e.args.size() == 1) {
        for (size_t i = 0; i < count; ++i)
            out[i] = Apply(e.op, out[i], 0.0);
        return;
    }
    const SampleExpr& right = *e.args[1];
    // A constant on the right, as in ch1 * 2, is applied directly and saves the second buffer.
    if (right.op == Op::Constant) {
        for (size_t i = 0; i < count; ++i)
            out[i] = Apply(e.op, out[i], right.value);
        return;
    }
    // The right operand needs its own buffer because out already holds the left one.
    std::vector<double> second(count);
    EvaluateInto(right, firstTick, secondsPerTick, inputs, count, second.data());
    for (size_t i = 0; i < count; ++i)
        out[i] = Apply(e.op, out[i], second[i]);
}

} // namespace

Program Compile(const std::wstring& text, BindContext& context)
{
    Program program;
    // Binding also fills program.inputs. If it throws, the half-filled program is dropped and the
    // caller gets only the fault.
    Bound b = Binder(context, program).BindText(text);
    program.samples = std::move(b.samples);
    program.events = std::move(b.events);
    return program;
}

// The inputs must follow the list of the program that expr comes from, also when expr is a source
// of one of its calls. out needs room for count doubles.
void Evaluate(const SampleExpr& expr, int64_t firstTick, double secondsPerTick,
              const std::vector<const float*>& inputs, size_t count, double* out)
{
    EvaluateInto(expr, firstTick, secondsPerTick, inputs, count, out);
}

} // namespace Host::Calc

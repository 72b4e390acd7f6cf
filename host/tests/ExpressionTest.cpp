/*
 * Checks the formula compiler and its evaluator. Values are checked through RunFormula, which
 * compiles a text against a map of names, hands over one sample pointer for each input the program
 * asks for, and returns the results for comparison with ones worked out by hand or in plain C++.
 * Error tests use ErrorPosition, which turns the exception of a failed compile into its zero-based
 * position. One parse test looks at the syntax tree itself, before any names are bound.
 */
#include "host/calc/Expression.h"
#include "host/calc/Program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace Host::Calc;

namespace {

// Names the formulas of these tests may use.
class MapContext : public BindContext
{
public:
    std::map<std::wstring, std::wstring> objects;
    std::map<int, std::wstring> calculated;
    // With -1 the tests still use ch1 and ch2 freely; ErrorPosition sets 2, which makes ch3 an
    // error.
    int channels = -1;

    bool FindObjectText(const std::wstring& key, std::wstring& text) override
    {
        auto it = objects.find(key);
        if (it == objects.end())
            return false;
        text = it->second;
        return true;
    }
    bool FindCalculatedChannel(int index, std::wstring& text) override
    {
        auto it = calculated.find(index);
        if (it == calculated.end())
            return false;
        text = it->second;
        return true;
    }
    int ChannelCount() override { return channels; }
};

// Samples of a formula over whole channels (one array per channel, 0-based).
std::vector<double> RunFormula(const std::wstring& text, const std::vector<std::vector<float>>& channels,
                               size_t count, double secondsPerTick, BindContext& context,
                               int64_t firstTick = 0)
{
    Program p = Compile(text, context);
    EXPECT_TRUE(p.IsFormula());
    std::vector<const float*> inputs;
    // The pointers must follow the order of p.inputs. Each is moved on by firstTick, so index 0 is
    // the block's first sample; the array therefore needs firstTick + count values.
    for (const auto& in : p.inputs)
        inputs.push_back(channels.at(static_cast<size_t>(in.channel)).data() + firstTick);
    std::vector<double> out(count);
    Evaluate(*p.samples, firstTick, secondsPerTick, inputs, count, out.data());
    return out;
}

std::vector<double> RunFormula(const std::wstring& text, const std::vector<std::vector<float>>& channels = {},
                               size_t count = 4, double secondsPerTick = 0.001)
{
    MapContext context;
    return RunFormula(text, channels, count, secondsPerTick, context);
}

size_t ErrorPosition(const std::wstring& text, std::wstring* message = nullptr)
{
    MapContext context;
    context.channels = 2;
    try {
        Compile(text, context);
    } catch (const ExpressionError& e) {
        if (message)
            *message = e.Message();
        return e.Position();
    }
    // 0 is also a real position, so the recorded failure, not the return value, tells that the
    // text compiled.
    ADD_FAILURE() << "no error for the text";
    return 0;
}

} // namespace

// 2^3^2 groups from the right, 2^9 = 512, while 8/4/2 and 1-2-3 group from the left. The power
// binds tighter than a minus before it, so -2^2 is -4, yet an exponent may carry its own sign.
// Function names ignore case.
TEST(ExpressionParse, PrecedenceAndAssociativity)
{
    struct Case
    {
        const wchar_t* text;
        double value;
    } cases[] = {
        {L"1+2*3", 7.0},
        {L"(1+2)*3", 9.0},
        {L"2^3^2", 512.0},
        {L"-2^2", -4.0},
        {L"2^-1", 0.5},
        {L"8/4/2", 1.0},
        {L"1-2-3", -4.0},
        {L".5+1.5e1", 15.5},
        {L"- -3", 3.0},
        {L"+4", 4.0},
        {L"2.5E-1*4", 1.0},
        {L" ( 1 ) ", 1.0},
        {L"abs(-3)+sqrt(16)", 7.0},
        {L"EXP(0)+Cos(0)", 2.0},
    };
    for (const auto& c : cases) {
        const auto out = RunFormula(c.text, {}, 1);
        EXPECT_DOUBLE_EQ(out[0], c.value) << std::string(c.text, c.text + wcslen(c.text));
    }
}

TEST(ExpressionParse, NamesAreClassified)
{
    // Operators of equal rank group from the left, so the last + is the root and each step into
    // args[0] moves one operator leftwards. A channel's index is its number less one; the prefix
    // letter is kept apart, 0 when there is none.
    NodePtr n = ParseExpression(L"vch2 + Ch1 * rchannel3 - t + Obj7");
    // ((vch2 + (Ch1 * rchannel3)) - t) + Obj7
    const Node& obj = *n->args[1];
    EXPECT_EQ(obj.kind, NodeKind::Reference);
    EXPECT_EQ(obj.name, L"Obj7");
    const Node& minus = *n->args[0];
    EXPECT_EQ(minus.args[1]->kind, NodeKind::Time);
    const Node& plus = *minus.args[0];
    EXPECT_EQ(plus.args[0]->kind, NodeKind::Channel);
    EXPECT_EQ(plus.args[0]->index, 1);
    EXPECT_EQ(plus.args[0]->prefix, L'v');
    const Node& product = *plus.args[1];
    EXPECT_EQ(product.args[0]->index, 0);
    EXPECT_EQ(product.args[0]->prefix, 0);
    EXPECT_EQ(product.args[1]->index, 2);
    EXPECT_EQ(product.args[1]->prefix, L'r');
    // Not channels: no number, number 0, letters after the number.
    for (const wchar_t* text : {L"ch", L"ch0", L"chx1", L"channel"})
        EXPECT_EQ(ParseExpression(text)->kind, NodeKind::Reference);
}

TEST(ExpressionParse, SyntaxErrorsGivePositions)
{
    // Positions count from zero. Text that ends too early gives its length, 2 for 1+; a bad number
    // such as 3x or 1e gives the place where it starts.
    struct Case
    {
        const wchar_t* text;
        size_t position;
    } cases[] = {
        {L"", 0},   {L"1+", 2},  {L"(1+2", 4}, {L"1+2)", 3},   {L"2*/3", 2}, {L"sin(1,", 6},
        {L"3x", 0}, {L"1 2", 2}, {L"a$b", 1},  {L"f(1 2)", 4}, {L"1e", 0},   {L"()", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorPosition(c.text), c.position) << std::string(c.text, c.text + wcslen(c.text));
}

TEST(ExpressionParse, DeepNestingIsRefusedNotCrashed)
{
    for (wchar_t c : {L'(', L'-'}) {
        // The parentheses are not closed, yet the message must be about nesting: the limit has to
        // stop the parser before it reaches the end of the text.
        std::wstring deep(100000, c);
        deep += L"1";
        std::wstring message;
        ErrorPosition(deep, &message);
        EXPECT_NE(message.find(L"nested"), std::wstring::npos);
    }
}

TEST(ExpressionEval, SineOfTime)
{
    const double dt = 0.001;
    const auto out = RunFormula(L"5*sin(10*t)", {}, 2000, dt);
    for (size_t i = 0; i < out.size(); i += 97)
        EXPECT_NEAR(out[i], 5.0 * std::sin(10.0 * static_cast<double>(i) * dt), 1e-12);
    // Blocks from the middle of a record use the record's tick for t.
    MapContext context;
    // Tick 1000 at 0.001 s gives t = 1, so 10*t is 10, and 10.02 two samples later.
    const auto later = RunFormula(L"5*sin(10*t)", {}, 3, dt, context, 1000);
    EXPECT_NEAR(later[0], 5.0 * std::sin(10.0), 1e-12);
    EXPECT_NEAR(later[2], 5.0 * std::sin(10.02), 1e-12);
}

TEST(ExpressionEval, ChannelArithmetic)
{
    const std::vector<std::vector<float>> ch = {{1, 2, 3, 4}, {10, 20, 30, 40}};
    EXPECT_EQ(RunFormula(L"ch1+ch2", ch), (std::vector<double>{11, 22, 33, 44}));
    EXPECT_EQ(RunFormula(L"(ch2 - ch1) / 3 * CH1", ch), (std::vector<double>{3, 12, 27, 48}));
    EXPECT_EQ(RunFormula(L"-ch1^2", ch), (std::vector<double>{-1, -4, -9, -16}));
    // One input per distinct channel.
    MapContext context;
    // Three mentions of ch2 share one input.
    EXPECT_EQ(Compile(L"ch2*ch2+ch2", context).inputs.size(), 1u);
}

TEST(ExpressionEval, ThresholdIsOneAboveTheLevelOnly)
{
    const std::vector<std::vector<float>> ch = {{0.4f, 0.5f, 0.6f, -1.0f}};
    // 0.5 equals the level and gives 0; the comparison is strict.
    EXPECT_EQ(RunFormula(L"threshold(ch1, .5)", ch), (std::vector<double>{0, 0, 1, 0}));
    // The self-check signal: the second term is zero until sin(5t-2.5) exceeds 0.5.
    const std::wstring s =
        L"1/(0.01+(1-sin(5*t)))^2 * 0.0001 + threshold(sin(5*t - 2.5),.5)*(sin(5*t-2.5)-0.5)*(1+ 0.1*t)";
    const auto out = RunFormula(s, {}, 1500, 0.001);
    for (size_t i = 0; i < out.size(); i += 50) {
        const double t = static_cast<double>(i) * 0.001;
        const double inner = std::sin(5 * t - 2.5);
        const double expected = 1 / std::pow(0.01 + (1 - std::sin(5 * t)), 2) * 0.0001 +
                                (inner > 0.5 ? (inner - 0.5) * (1 + 0.1 * t) : 0.0);
        EXPECT_NEAR(out[i], expected, 1e-9) << i;
    }
}

TEST(ExpressionEval, ObjectsAndCalculatedChannelsAreExpanded)
{
    MapContext context;
    context.objects[L"obj1"] = L"ch1*2";
    context.objects[L"obj2"] = L"obj1 + 1";
    context.calculated[0] = L"obj2 * 10";
    const std::vector<std::vector<float>> ch = {{1, 2, 3}};
    // Each expansion keeps its own grouping: for ch1 = 1 this is ((1*2 + 1) * 10) - 5 = 25. Pasted
    // in as bare text, 1*2 + 1*10 - 5 would give 7.
    EXPECT_EQ(RunFormula(L"vch1 - 5", ch, 3, 0.001, context), (std::vector<double>{25, 45, 65}));

    context.objects[L"a"] = L"b";
    context.objects[L"b"] = L"2*a";
    std::wstring message;
    try {
        Compile(L"1+a", context);
        ADD_FAILURE();
    } catch (const ExpressionError& e) {
        // The loop a, b, a closes inside the text of b, but the position is that of the name in
        // the formula the caller gave.
        EXPECT_EQ(e.Position(), 2u);
        EXPECT_NE(e.Message().find(L"refers to itself"), std::wstring::npos);
    }
}

TEST(ExpressionErrors, NamesAndArgumentCounts)
{
    // The position is the start of the name at fault, also for a wrong argument count: 2 in
    // 1+sin(1,2) is the s.
    struct Case
    {
        const wchar_t* text;
        size_t position;
        const wchar_t* part;
    } cases[] = {
        {L"2*nosuch(1)", 2, L"unknown function 'nosuch'"},
        {L"1+sin(1,2)", 2, L"sin takes 1 argument, not 2"},
        {L"threshold(ch1)", 0, L"threshold takes 2 arguments, not 1"},
        {L"ch1 + zz", 6, L"unknown name 'zz'"},
        {L"ch3", 0, L"no channel ch3"},
        {L"vch1*2", 0, L"no calculated channel vch1"},
    };
    for (const auto& c : cases) {
        std::wstring message;
        EXPECT_EQ(ErrorPosition(c.text, &message), c.position)
            << std::string(c.text, c.text + wcslen(c.text));
        EXPECT_NE(message.find(c.part), std::wstring::npos) << std::string(message.begin(), message.end());
    }
}

TEST(ExpressionErrors, TextGivesOneBasedPosition)
{
    // Position 4 counts from zero inside and is shown as 5; an error without a position leaves the
    // phrase out.
    EXPECT_EQ(ExpressionError(L"bad", 4).Text(), L"bad at position 5");
    EXPECT_EQ(ExpressionError(L"bad").Text(), L"bad");
}

/*
 * Parses an expression by recursive descent into a tree of nodes, and holds the error type and
 * text helpers that go with it. ParseAll descends from sums through products and signs or powers
 * to numbers, names and brackets, each level calling the next tighter one, with mAt as the shared
 * reading place. Nodes carry the stretch of text they came from, and errors the index where
 * reading failed. Names are only sorted by form into time, channel, call or other reference;
 * whether they exist is not checked here.
 */
#include "host/calc/Expression.h"

#include "host/com/AsciiText.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace Host::Calc {

namespace {

// Plain ASCII tests, independent of the locale; ParseNumber and ReadChannelName rely on digits
// being '0' to '9'.
bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}
bool IsNameStart(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_';
}
bool IsNameChar(wchar_t c)
{
    return IsNameStart(c) || IsDigit(c);
}
bool IsSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// Nesting deeper than this is refused rather than risking the stack on hostile text.
constexpr int kMaxDepth = 200;

// "ch3", "channel3", "rch3", "vch3" (any case): true with the 0-based index and prefix.
bool ReadChannelName(const std::wstring& lower, int& index, wchar_t& prefix)
{
    // A false result is no error: the caller then takes the name as an ordinary reference. prefix
    // may be set even so, as for "rate", and counts only when the result is true.
    size_t at = 0;
    prefix = 0;
    if (!lower.empty() && (lower[0] == L'r' || lower[0] == L'v')) {
        prefix = lower[0];
        at = 1;
    }
    // The long form is tried first, since "channel3" also starts with "ch" and would leave
    // "annel3" to be read as a number.
    if (lower.compare(at, 7, L"channel") == 0 && lower.size() > at + 7)
        at += 7;
    else if (lower.compare(at, 2, L"ch") == 0)
        at += 2;
    else
        return false;
    if (at >= lower.size())
        return false;
    long long number = 0;
    for (size_t i = at; i < lower.size(); ++i) {
        if (!IsDigit(lower[i]))
            return false;
        number = number * 10 + (lower[i] - L'0');
        // Tested after each digit, so number cannot overflow however long the name. Channels count
        // from 1 in the text and from 0 in index: "vch12" gives prefix v and index 11, while "ch0"
        // is no channel.
        if (number > 1000000)
            return false;
    }
    if (number < 1)
        return false;
    index = static_cast<int>(number - 1);
    return true;
}

// Serves one text once. It refers to the text without copying it, so the text must outlive it, and
// a throw leaves mDepth raised, which is harmless only because the parser is then dropped.
class Parser
{
public:
    explicit Parser(const std::wstring& text) : mText(text) {}

    NodePtr ParseAll()
    {
        SkipSpace();
        if (mAt >= mText.size())
            throw ExpressionError(L"empty expression", mAt);
        NodePtr node = ParseSum();
        SkipSpace();
        // Whatever the grammar could not take is an error: "1 2" stops at the 2.
        if (mAt < mText.size())
            throw ExpressionError(L"unexpected '" + std::wstring(1, mText[mAt]) + L"'", mAt);
        return node;
    }

private:
    void SkipSpace()
    {
        while (mAt < mText.size() && IsSpace(mText[mAt]))
            ++mAt;
    }

    // Skips spaces even when the answer is false. When it is true, mAt stands on the character
    // itself, so callers can take it with mText[mAt++].
    bool Peek(wchar_t c)
    {
        SkipSpace();
        return mAt < mText.size() && mText[mAt] == c;
    }

    void Expect(wchar_t c)
    {
        SkipSpace();
        if (mAt >= mText.size())
            throw ExpressionError(L"expected '" + std::wstring(1, c) + L"' before the end of the text", mAt);
        if (mText[mAt] != c)
            throw ExpressionError(L"expected '" + std::wstring(1, c) + L"'", mAt);
        ++mAt;
    }

    static NodePtr Make(NodeKind kind, size_t position)
    {
        auto node = std::make_unique<Node>();
        node->kind = kind;
        node->position = position;
        return node;
    }

    // Called before each step that recurses, with mDepth lowered again afterwards: signs,
    // exponents, brackets and calls. The 200th level is accepted, the next refused.
    void Enter(size_t position)
    {
        if (++mDepth > kMaxDepth)
            throw ExpressionError(L"expression nested too deeply", position);
    }

    // The loop groups from the left: 8-3-2 becomes (8-3)-2 = 3. The operator is stored first
    // because parsing the right side moves mAt.
    NodePtr ParseSum()
    {
        NodePtr left = ParseProduct();
        while (Peek(L'+') || Peek(L'-')) {
            const wchar_t op = mText[mAt++];
            left = MakeBinary(op, std::move(left), ParseProduct());
        }
        return left;
    }

    NodePtr ParseProduct()
    {
        NodePtr left = ParseUnary();
        while (Peek(L'*') || Peek(L'/')) {
            const wchar_t op = mText[mAt++];
            left = MakeBinary(op, std::move(left), ParseUnary());
        }
        return left;
    }

    // A sign binds looser than a power, so -2^2 is -(2^2) = -4. The exponent is read by this same
    // method, which allows 2^-1 and groups from the right: 2^3^2 is 2^9 = 512. A plus sign leaves
    // no node.
    NodePtr ParseUnary()
    {
        SkipSpace();
        const size_t start = mAt;
        if (mAt < mText.size() && (mText[mAt] == L'-' || mText[mAt] == L'+')) {
            const bool negate = mText[mAt] == L'-';
            ++mAt;
            Enter(start);
            NodePtr operand = ParseUnary();
            --mDepth;
            if (!negate)
                return operand;
            NodePtr node = Make(NodeKind::Negate, start);
            node->end = operand->end;
            node->args.push_back(std::move(operand));
            return node;
        }
        NodePtr base = ParsePrimary();
        if (Peek(L'^')) {
            ++mAt;
            Enter(start);
            NodePtr exponent = ParseUnary();
            --mDepth;
            return MakeBinary(L'^', std::move(base), std::move(exponent));
        }
        return base;
    }

    // The node spans both operands, so its position is the left one's start, not the operator: "1
    // + 22" runs from 0 to 6. Both ends are read before the operands are moved in.
    static NodePtr MakeBinary(wchar_t op, NodePtr left, NodePtr right)
    {
        NodePtr node = Make(NodeKind::Binary, left->position);
        node->op = op;
        node->end = right->end;
        node->args.push_back(std::move(left));
        node->args.push_back(std::move(right));
        return node;
    }

    NodePtr ParsePrimary()
    {
        SkipSpace();
        const size_t start = mAt;
        if (mAt >= mText.size())
            throw ExpressionError(L"unexpected end of the text", mAt);
        const wchar_t c = mText[mAt];
        // A point starts a number only with a digit after it: ".5" is read, a lone "." is
        // unexpected.
        if (IsDigit(c) || (c == L'.' && mAt + 1 < mText.size() && IsDigit(mText[mAt + 1])))
            return ParseNumber();
        if (c == L'(') {
            ++mAt;
            Enter(start);
            NodePtr inner = ParseSum();
            --mDepth;
            Expect(L')');
            // Brackets make no node; they widen the inner one's stretch to include them, so (1+2)
            // runs from 0 to 5.
            inner->position = start;
            inner->end = mAt;
            return inner;
        }
        if (IsNameStart(c))
            return ParseName();
        throw ExpressionError(L"unexpected '" + std::wstring(1, c) + L"'", mAt);
    }

    NodePtr ParseNumber()
    {
        const size_t start = mAt;
        size_t end = mAt;
        while (end < mText.size() && IsDigit(mText[end]))
            ++end;
        if (end < mText.size() && mText[end] == L'.') {
            ++end;
            while (end < mText.size() && IsDigit(mText[end]))
                ++end;
        }
        if (end < mText.size() && (mText[end] == L'e' || mText[end] == L'E')) {
            size_t exp = end + 1;
            if (exp < mText.size() && (mText[exp] == L'+' || mText[exp] == L'-'))
                ++exp;
            // The e is taken only with a digit behind it. In "2e" or "2e+" it stays unread and the
            // next test refuses it.
            if (exp < mText.size() && IsDigit(mText[exp])) {
                end = exp;
                while (end < mText.size() && IsDigit(mText[end]))
                    ++end;
            }
        }
        // There is no implied multiplication: "2t" is a bad number and has to be written 2*t.
        if (end < mText.size() && IsNameStart(mText[end]))
            throw ExpressionError(L"bad number", start);
        const std::string digits = AsciiText(mText.substr(start, end - start));
        double value = 0.0;
        // from_chars ignores the locale, so the decimal sign is a point everywhere. A value too
        // large for a double, such as 1e999, is refused as well.
        const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (result.ec != std::errc() || result.ptr != digits.data() + digits.size() || !std::isfinite(value))
            throw ExpressionError(L"bad number", start);
        mAt = end;
        NodePtr node = Make(NodeKind::Number, start);
        node->value = value;
        node->end = end;
        return node;
    }

    NodePtr ParseName()
    {
        const size_t start = mAt;
        while (mAt < mText.size() && IsNameChar(mText[mAt]))
            ++mAt;
        const std::wstring name = mText.substr(start, mAt - start);
        const std::wstring lower = LowerName(name);
        // The bracket is looked for first, so a name followed by one is a call even if it is t or
        // ch1. The call keeps the name as typed.
        if (Peek(L'(')) {
            ++mAt;
            Enter(start);
            NodePtr call = Make(NodeKind::Call, start);
            call->name = name;
            // Empty brackets give a call without arguments. After a comma another argument must
            // follow, so "f(1,)" fails at the closing bracket.
            if (!Peek(L')')) {
                for (;;) {
                    call->args.push_back(ParseSum());
                    if (Peek(L',')) {
                        ++mAt;
                        continue;
                    }
                    break;
                }
            }
            --mDepth;
            Expect(L')');
            call->end = mAt;
            return call;
        }
        NodePtr node;
        int index = 0;
        wchar_t prefix = 0;
        if (lower == L"t")
            node = Make(NodeKind::Time, start);
        else if (ReadChannelName(lower, index, prefix)) {
            node = Make(NodeKind::Channel, start);
            node->index = index;
            node->prefix = prefix;
        } else {
            node = Make(NodeKind::Reference, start);
            node->name = name;
        }
        node->end = mAt;
        return node;
    }

    const std::wstring& mText;
    size_t mAt = 0;
    int mDepth = 0;
};

} // namespace

// The base class is initialised before the members, so message is converted for what() before it
// is moved into mMessage.
ExpressionError::ExpressionError(std::wstring message, size_t position)
    : std::runtime_error(AsciiText(message)), mMessage(std::move(message)), mPosition(position)
{
}

// Positions are indexes from 0 inside the code and count from 1 for the reader.
std::wstring ExpressionError::Text() const
{
    if (mPosition == kNoPosition)
        return mMessage;
    return mMessage + L" at position " + std::to_wstring(mPosition + 1);
}

NodePtr ParseExpression(const std::wstring& text)
{
    return Parser(text).ParseAll();
}

// Changes A to Z only, so the length stays the same and the locale has no influence.
std::wstring LowerName(const std::wstring& name)
{
    std::wstring lower = name;
    for (auto& c : lower)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return lower;
}

// Writes the shortest digits that read back as the same double, with a point in any locale. That
// takes at most 24 characters, so the result code is not checked.
std::wstring FormatNumber(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::wstring(buffer, result.ptr);
}

std::wstring FormatNumber(float value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::wstring(buffer, result.ptr);
}

} // namespace Host::Calc

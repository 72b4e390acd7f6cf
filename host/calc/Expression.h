// The host's arithmetic-expression language: tokens, parse tree and parse errors.
//
//   expr    := term (('+' | '-') term)*
//   term    := unary (('*' | '/') unary)*
//   unary   := '-' unary | '+' unary | power
//   power   := primary ('^' unary)?          (right-associative, binds tighter than unary minus)
//   primary := number | '(' expr ')' | name | name '(' [expr (',' expr)*] ')'
//
// Numbers are read in the classic locale (".5", "2.5e-3"). A name is "t" (time in seconds),
// a channel ("ch2", "channel2", with "r" or "v" before it: "vch1" is the first calculated
// channel), a call, or any other name, which is the key text of a host object. Names
// compare without regard to case.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Host::Calc {

// A fault in an expression text (or in what it calls), with the character offset it
// concerns (0-based) when there is one.
class ExpressionError : public std::runtime_error
{
public:
    static constexpr size_t kNoPosition = static_cast<size_t>(-1);

    ExpressionError(std::wstring message, size_t position = kNoPosition);

    const std::wstring& Message() const { return mMessage; }
    size_t Position() const { return mPosition; }
    // The message followed by " at position N" (1-based) when there is a position.
    std::wstring Text() const;

private:
    std::wstring mMessage;
    size_t mPosition;
};

enum class NodeKind {
    Number,
    Time,
    Channel,   // index: 0-based; prefix: 0, 'r' or 'v'
    Reference, // name: a host object's key text
    Negate,    // args[0]
    Binary,    // op: + - * / ^, args[0] op args[1]
    Call,      // name as written, args
};

struct Node;
using NodePtr = std::unique_ptr<Node>;

struct Node
{
    NodeKind kind = NodeKind::Number;
    size_t position = 0; // first character of the node in the text
    size_t end = 0;      // one past its last character
    double value = 0.0;
    int index = 0;
    wchar_t prefix = 0;
    wchar_t op = 0;
    std::wstring name;
    std::vector<NodePtr> args;
};

// Parses a whole text; throws ExpressionError with the offset of the first fault.
NodePtr ParseExpression(const std::wstring& text);

// Lower-case form for comparing names (ASCII letters only; names are ASCII).
std::wstring LowerName(const std::wstring& name);

// The text of a parsed number in the classic locale, shortest form that reads back.
std::wstring FormatNumber(double value);
std::wstring FormatNumber(float value);

} // namespace Host::Calc

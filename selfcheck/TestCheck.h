// The assertion of every self-check. A false condition throws UnitTestException whose text
// names the source file (its base name only), the line, the condition as written and the
// message when one is given. The condition's text is part of the failure text: keep the
// formatter away from conditions whose spelling a failure text quotes.
//   TestCheck(mTickRate>0);
//   TestCheck(ObjectFactoryAccessor::Get(), L"HUX.DLL couldnt be loaded?");
#pragma once

#include "base/String.h"
#include "base/StringStream.h"
#include "selfcheck/UnitTestException.h"

// The failure text: the file name cut after its last directory separator, ", Line " and
// the line, then " [expression]" when there is an expression and ", [message]" when there
// is a message. Expression and file name are UTF-8.
KVT::String FormatTestFailure(const char* expression, const char* fileName, int line,
                              const KVT::String& message);

[[noreturn]] void ThrowTestFailure(const char* expression, const char* fileName, int line,
                                   const KVT::String& message);

// The text of the exception being handled, for a failure that is not a UnitTestException:
// an XKVT's text, a standard exception's what(), or a text that says the kind is unknown.
// Call only inside a catch handler.
KVT::String CurrentExceptionText();

// A failure message from its parts, numbers in plain digits whatever the user's locale.
template <class... Parts> KVT::String ComposeMessage(const Parts&... parts)
{
    KVT::Automation::ClassicOStringStream text;
    (text << ... << parts);
    return text.GetString();
}

// __FILE_NAME__ is the base name alone, so that no build path reaches a failure text.
#define TestCheck(condition, ...)                                                                            \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            ThrowTestFailure(#condition, __FILE_NAME__, __LINE__, KVT::String(__VA_ARGS__));                 \
    } while (0)

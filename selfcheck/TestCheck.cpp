/*
 * Turns a failed condition into an exception with a readable text, and turns an exception in
 * flight back into text for the runner. TestCheck reaches ThrowTestFailure, which formats and
 * throws; the code that catches calls CurrentExceptionText.
 */
#include "selfcheck/TestCheck.h"

#include "base/StringStream.h"
#include "base/XKVT.h"

#include <exception>

KVT::String FormatTestFailure(const char* expression, const char* fileName, int line,
                              const KVT::String& message)
{
    KVT::String file(fileName, 0);
    const KVT::String condition(expression, 0);
    // Only the base name: up to the last separator goes (a Windows path's, or a build path's).
    for (int i = file.Length() - 1; i >= 0; --i) {
        if (file[i] == L'\\' || file[i] == L'/') {
            file.Erase(0, i + 1);
            break;
        }
    }
    // The line in plain digits, whatever the user's locale.
    KVT::Automation::ClassicOStringStream text;
    text << file << L", Line " << line;
    if (!condition.IsEmpty())
        text << L" [" << condition << L"]";
    if (!message.IsEmpty())
        text << L", [" << message << L"]";
    return text.GetString();
}

void ThrowTestFailure(const char* expression, const char* fileName, int line, const KVT::String& message)
{
    throw UnitTestException(FormatTestFailure(expression, fileName, line, message));
}

KVT::String CurrentExceptionText()
{
    // Rethrows the current exception so that the handlers can sort it by type; with none in flight
    // the program would terminate. UnitTestException must come before std::exception, its base, or
    // mText would be lost to what().
    try {
        throw;
    } catch (const UnitTestException& e) {
        return e.mText;
    } catch (const XKVT& e) {
        return e.GetText();
    } catch (const std::exception& e) {
        return KVT::String(e.what(), 0);
    } catch (...) {
        return KVT::String(L"An exception of unknown type");
    }
}

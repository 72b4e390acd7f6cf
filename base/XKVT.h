// The module's exception type, the texts of result codes, and the one rule by
// which exceptions become HRESULTs where a COM-style call returns to its caller.
#pragma once

#include "base/String.h"

#include <windows.h>

#include <exception>
#include <type_traits>

class XKVT : public std::exception
{
public:
    // Text = the result text of the code.
    explicit XKVT(HRESULT code);
    // Text = the given text, followed by a line feed and the code's result text
    // unless the code is 0, kResultTextOnly or kResultTextOnly2.
    XKVT(const KVT::String& text, HRESULT code);

    XKVT(const XKVT&) = default;
    XKVT& operator=(const XKVT&) = default;
    ~XKVT() override = default;

    // The text in the thread's ANSI code page; valid while this exception lives.
    const char* what() const noexcept override;
    virtual KVT::String GetText() const;

    HRESULT GetCode() const noexcept { return mCode; }

protected:
    HRESULT mCode;
    mutable KVT::String mText;

private:
    void WriteBootLog() const;
};

namespace KVT {

// Where the boot log's lines go in place of the standard error stream: a program without a
// console of its own (a batch run) keeps them for its caller. The context lives as long as the
// sink is set. A null sink gives them back to the stream, when context is the one set (or null).
using BootLogSink = void (*)(void* context, const wchar_t* text);
void SetBootLogSink(BootLogSink sink, void* context);
// A line of the boot log that no exception carries: a failure that nobody can be told of
// otherwise (a commit made by a last release).
void LogLine(const wchar_t* text) noexcept;

// Thrown when the scratch file of a storage cannot be created.
class XLockBytesCreate : public XKVT
{
public:
    using XKVT::XKVT;
};

// The module's own result codes.
inline constexpr HRESULT kResultStringLength = static_cast<HRESULT>(0xA0048203u); // bad string record
inline constexpr HRESULT kResultNewerVersion = static_cast<HRESULT>(0xA0048205u); // stored version too new
inline constexpr HRESULT kResultQuiet = static_cast<HRESULT>(0xA004820Fu);        // needs no further message
inline constexpr HRESULT kResultTextOnly = static_cast<HRESULT>(0xA0048210u);     // the XKVT text says it all
inline constexpr HRESULT kResultTextOnly2 = static_cast<HRESULT>(0xA0048211u);

// Facility ITF with the customer bit and bit 15 set: texts come from the host's string table.
inline constexpr unsigned long kRangeFacilityMask = 0x1FFF0000u;
inline constexpr unsigned long kRangeFacility = static_cast<unsigned long>(FACILITY_ITF) << 16;
inline constexpr unsigned long kRangeMarkBits = 0x20008000u; // customer bit and bit 15
constexpr bool IsRangeResult(HRESULT code) noexcept
{
    const auto c = static_cast<unsigned long>(code);
    return (c & kRangeFacilityMask) == kRangeFacility && (c & kRangeMarkBits) == kRangeMarkBits;
}

// Host string id of a code of the range, 0 when it has none.
unsigned GetRangeResultStringId(HRESULT code) noexcept;

// The text of a result code: host string for the range, system message otherwise,
// the empty text when none is known.
KVT::String GetResultText(HRESULT code);
KVT::String GetRangeResultText(HRESULT code);

// A Win32 error as the code that XKVT is given: kept when below 1, else HRESULT_FROM_WIN32.
constexpr HRESULT ResultFromWin32(DWORD error) noexcept
{
    const auto e = static_cast<long>(error);
    constexpr unsigned long kWin32Failure = (static_cast<unsigned long>(SEVERITY_ERROR) << 31) |
                                            (static_cast<unsigned long>(FACILITY_WIN32) << 16);
    return e < 1 ? static_cast<HRESULT>(e) : static_cast<HRESULT>((error & 0xFFFFu) | kWin32Failure);
}

// Boundary rule: an XKVT gives its code when that is a failure, else E_FAIL.
inline HRESULT BoundaryResult(const XKVT& error) noexcept
{
    return error.GetCode() < 0 ? error.GetCode() : E_FAIL;
}

// Call only inside a catch handler: the caught exception as an HRESULT
// (an XKVT by the boundary rule, anything else E_FAIL).
HRESULT CurrentExceptionResult() noexcept;

// Runs a COM-facing operation so that no exception leaves it. The operation
// returns an HRESULT, or nothing (then S_OK).
template <class F> HRESULT CallAtBoundary(F&& operation) noexcept
{
    try {
        if constexpr (std::is_void_v<decltype(operation())>) {
            operation();
            return S_OK;
        } else {
            return operation();
        }
    } catch (...) {
        return CurrentExceptionResult();
    }
}

} // namespace KVT

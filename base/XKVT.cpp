#include "base/XKVT.h"

#include "base/ResourceString.h"

#include <iostream>
#include <iterator>
#include <mutex>

namespace {

// Host string ids of the range codes, indexed by low word - 0x8200 (0 = no text).
constexpr unsigned short kRangeStringIds[31] = {
    57345, 57346, 57347, 57348, 57349, 57349, 57352, 57350, // 0x8200..0x8207
    57351, 57354, 0,     0,     0,     0,     0,     0,     // 0x8208..0x820F
    0,     0,     57358, 0,     0,     0,     0,     0,     // 0x8210..0x8217
    0,     0,     57359, 57360, 0,     57361, 0,            // 0x8218..0x821E
};

struct BootLogTarget
{
    KVT::BootLogSink sink = nullptr;
    void* context = nullptr;
};

BootLogTarget& BootLog()
{
    static BootLogTarget target;
    return target;
}

std::mutex& BootLogLock()
{
    static std::mutex lock;
    return lock;
}

bool AppendsResultText(HRESULT code)
{
    return code != 0 && code != KVT::kResultTextOnly && code != KVT::kResultTextOnly2;
}

} // namespace

XKVT::XKVT(HRESULT code) : mCode(code), mText(KVT::GetResultText(code))
{
    WriteBootLog();
}

XKVT::XKVT(const KVT::String& text, HRESULT code) : mCode(code), mText(text)
{
    if (AppendsResultText(code)) {
        mText.AppendChars(L"\n");
        mText.Append(KVT::GetResultText(code));
    }
    WriteBootLog();
}

namespace {

// One line of the boot log: to the sink when one is set, else to the standard error stream
// behind the log's mark and the kind of the line.
void WriteBootLogLine(const wchar_t* kind, const wchar_t* text) noexcept
{
    try {
        {
            const std::lock_guard<std::mutex> lock(BootLogLock());
            if (BootLog().sink) {
                BootLog().sink(BootLog().context, text ? text : L"");
                return;
            }
        }
        std::wcerr << L"KVTBOOTLOG: " << kind << (text ? text : L"") << std::endl;
        // A character the console cannot convert fails the stream; later lines must still appear.
        if (!std::wcerr)
            std::wcerr.clear();
    } catch (...) {
        // The sink or the stream failed: the system's debug channel still takes the line.
        ::OutputDebugStringW(text ? text : L"");
    }
}

} // namespace

void XKVT::WriteBootLog() const
{
    WriteBootLogLine(L"XKVT: ", mText.CStr());
}

const char* XKVT::what() const noexcept
{
    try {
        mText = GetText();
        return mText.ToNarrow();
    } catch (...) {
        return "";
    }
}

KVT::String XKVT::GetText() const
{
    return mText;
}

namespace KVT {

void LogLine(const wchar_t* text) noexcept
{
    WriteBootLogLine(L"", text);
}

void SetBootLogSink(BootLogSink sink, void* context)
{
    const std::lock_guard<std::mutex> lock(BootLogLock());
    if (sink)
        BootLog() = {sink, context};
    else if (!context || context == BootLog().context)
        BootLog() = {};
}

unsigned GetRangeResultStringId(HRESULT code) noexcept
{
    if (!IsRangeResult(code))
        return 0;
    const int index = static_cast<int>(code & 0xFFFF) - 0x8200;
    if (index < 0 || index >= static_cast<int>(std::size(kRangeStringIds)))
        return 0;
    return kRangeStringIds[index];
}

KVT::String GetRangeResultText(HRESULT code)
{
    if (code == kResultTextOnly || code == kResultTextOnly2 || code == kResultQuiet)
        return KVT::String();
    const unsigned id = GetRangeResultStringId(code);
    if (id == 0)
        return KVT::String();
    KVT::String text;
    KVT::LoadResourceString(text, nullptr, id, true);
    return text;
}

KVT::String GetResultText(HRESULT code)
{
    if (code == STG_E_OLDDLL)
        code = kResultNewerVersion;
    if (IsRangeResult(code))
        return GetRangeResultText(code);

    DWORD id = static_cast<DWORD>(code);
    if (HRESULT_FACILITY(code) == FACILITY_WIN32)
        id &= 0xFFFF;
    // Room is kept for the full stop that may be appended.
    wchar_t buffer[512] = {};
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, id, LANG_USER_DEFAULT,
                   buffer, 510, nullptr);
    size_t length = wcsnlen(buffer, 510);
    if (length >= 2) {
        // Messages end with a line break; some systems give a bare line feed.
        while (length > 0 && (buffer[length - 1] == L'\n' || buffer[length - 1] == L'\r'))
            buffer[--length] = 0;
        if (length == 0 || buffer[length - 1] != L'.') {
            buffer[length++] = L'.';
            buffer[length] = 0;
        }
    }
    if (length == 0)
        return KVT::String();
    return KVT::String(buffer);
}

HRESULT CurrentExceptionResult() noexcept
{
    try {
        throw;
    } catch (const XKVT& error) {
        return BoundaryResult(error);
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace KVT

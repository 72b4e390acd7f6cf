/*
 * Buffers wide text and passes it to a C stream as UTF-8. Characters gather in mPending through
 * overflow and xsputn; Flush converts and writes them once 4096 units are pending, on sync, or at
 * destruction. The FILE must outlive the buffer, whose destructor still writes to it.
 */
#include "host/analyse/Utf8Stream.h"

#include <windows.h>

#include <algorithm>

namespace Host::Analyse {

namespace {

constexpr size_t kFlushAt = 4096;

// The first unit of a surrogate pair: a text cut after it waits for the second.
bool IsHighSurrogate(wchar_t c)
{
    return IS_HIGH_SURROGATE(c);
}

} // namespace

std::string Utf8Of(const std::wstring& text)
{
    // A zero length makes WideCharToMultiByte fail, so empty text returns early.
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    // The first call only measures; with an explicit length, no terminator is counted.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(std::max(n, 0)), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

Utf8StreamBuf::~Utf8StreamBuf()
{
    // Nothing more can follow, so even a waiting high surrogate is written.
    Flush(true);
}

Utf8StreamBuf::int_type Utf8StreamBuf::overflow(int_type c)
{
    // An eof argument carries no character and only asks for a flush.
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return sync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
    mPending.push_back(traits_type::to_char_type(c));
    if (mPending.size() >= kFlushAt && !Flush(false))
        return traits_type::eof();
    return c;
}

std::streamsize Utf8StreamBuf::xsputn(const wchar_t* text, std::streamsize n)
{
    mPending.append(text, static_cast<size_t>(n));
    if (mPending.size() >= kFlushAt && !Flush(false))
        return 0;
    return n;
}

int Utf8StreamBuf::sync()
{
    return Flush(false) && std::fflush(mFile) == 0 ? 0 : -1;
}

bool Utf8StreamBuf::Flush(bool all)
{
    // With 4096 units pending and a high surrogate last, 4095 are written and one stays.
    size_t n = mPending.size();
    if (!all && n > 0 && IsHighSurrogate(mPending[n - 1]))
        --n;
    if (n == 0)
        return true;
    const std::string bytes = Utf8Of(mPending.substr(0, n));
    mPending.erase(0, n);
    return std::fwrite(bytes.data(), 1, bytes.size(), mFile) == bytes.size();
}

} // namespace Host::Analyse

#include "host/analyse/Utf8Stream.h"

namespace Host::Analyse {

namespace {

constexpr size_t kFlushAt = 4096;

bool IsHighSurrogate(wchar_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(wchar_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

} // namespace

std::string Utf8Of(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, static_cast<char32_t>(c));
        }
    }
    return out;
}

Utf8StreamBuf::~Utf8StreamBuf()
{
    Flush(true);
}

Utf8StreamBuf::int_type Utf8StreamBuf::overflow(int_type c)
{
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

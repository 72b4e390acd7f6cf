// A wide output stream whose text reaches a C stream as UTF-8: the main job's messages name
// units such as µV, which the C library's own wide streams write in no encoding a terminal or
// a reader of the error stream expects.
#pragma once

#include <cstdio>
#include <ostream>
#include <streambuf>
#include <string>

namespace Host::Analyse {

class Utf8StreamBuf : public std::wstreambuf
{
public:
    explicit Utf8StreamBuf(std::FILE* file) : mFile(file) {}
    ~Utf8StreamBuf() override;
    Utf8StreamBuf(const Utf8StreamBuf&) = delete;
    Utf8StreamBuf& operator=(const Utf8StreamBuf&) = delete;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const wchar_t* text, std::streamsize n) override;
    int sync() override;

private:
    // Writes what is pending up to a whole character (a high surrogate waits for its pair).
    bool Flush(bool all);

    std::FILE* mFile;
    std::wstring mPending;
};

class Utf8Stream : public std::wostream
{
public:
    explicit Utf8Stream(std::FILE* file) : std::wostream(nullptr), mBuf(file) { rdbuf(&mBuf); }

private:
    Utf8StreamBuf mBuf;
};

// UTF-16 text as UTF-8 bytes; a lone surrogate becomes the replacement character.
std::string Utf8Of(const std::wstring& text);

} // namespace Host::Analyse

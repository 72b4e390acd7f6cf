/*
 * Cuts a path string into parts and joins them again, working on the text alone; Canonical is the
 * exception and asks the system. Separators stay inside the stored parts, apart from the one
 * between server and share, which GetParts adds. So \\server\share\dir\a.txt is kept as \\server,
 * share, \dir\, a and .txt.
 */
#include "platform/owl/FileName.h"

#include <windows.h>

#include <vector>

namespace OWL {

namespace {

bool IsSep(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

} // namespace

void TFileName::Parse(const std::wstring& name)
{
    mServer.clear();
    mDevice.clear();
    mPath.clear();
    mFile.clear();
    mExt.clear();
    size_t pos = 0;
    if (name.size() >= 2 && IsSep(name[0]) && IsSep(name[1])) {
        // UNC: \\server\share\...
        size_t end = 2;
        while (end < name.size() && !IsSep(name[end]))
            ++end;
        mServer = name.substr(0, end);
        pos = end;
        if (pos < name.size()) {
            size_t share = pos + 1;
            while (share < name.size() && !IsSep(name[share]))
                ++share;
            mDevice = name.substr(pos + 1, share - pos - 1);
            pos = share;
        }
    } else if (name.size() >= 2 && name[1] == L':') {
        mDevice = name.substr(0, 2);
        pos = 2;
    }
    // Searching from pos keeps the separators of a server or share out of the path. C:a.txt has
    // none after the device, so its path stays empty.
    size_t lastSep = std::wstring::npos;
    for (size_t i = pos; i < name.size(); ++i)
        if (IsSep(name[i]))
            lastSep = i;
    size_t fileStart = pos;
    if (lastSep != std::wstring::npos) {
        mPath = name.substr(pos, lastSep + 1 - pos);
        fileStart = lastSep + 1;
    }
    std::wstring file = name.substr(fileStart);
    size_t dot = file.rfind(L'.');
    // The last dot splits the name: a.tar.gz gives a.tar and .gz. In .profile that dot comes
    // first, so the whole is the name, with no extension.
    if (dot != std::wstring::npos && dot != 0) {
        mFile = file.substr(0, dot);
        mExt = file.substr(dot);
    } else {
        mFile = file;
    }
}

std::wstring TFileName::GetParts(unsigned parts) const
{
    std::wstring out;
    if ((parts & Server) && !mServer.empty())
        out += mServer;
    if ((parts & Device) && !mDevice.empty()) {
        if (!mServer.empty())
            out += L'\\';
        out += mDevice;
    }
    if (parts & Path)
        out += mPath;
    if (parts & File)
        out += mFile;
    if (parts & Ext)
        out += mExt;
    return out;
}

TFileName& TFileName::SetPart(unsigned part, const std::wstring& text)
{
    switch (part) {
    case Server:
        mServer = text;
        break;
    case Device:
        mDevice = text;
        break;
    case Path:
        mPath = text;
        if (!mPath.empty() && !IsSep(mPath.back()))
            mPath += L'\\';
        break;
    case File:
        mFile = text;
        break;
    case Ext:
        mExt = text;
        if (!mExt.empty() && mExt[0] != L'.')
            mExt.insert(mExt.begin(), L'.');
        break;
    default:
        break;
    }
    return *this;
}

TFileName& TFileName::Canonical()
{
    std::wstring full = GetFullFileName();
    // With no buffer the call returns the size needed, terminating null included; the second
    // returns the length without it, so n below the buffer size means the text fitted. On failure
    // the parts stay as they were.
    DWORD n = ::GetFullPathNameW(full.c_str(), 0, nullptr, nullptr);
    if (n == 0)
        return *this;
    std::vector<wchar_t> buffer(n + 1);
    n = ::GetFullPathNameW(full.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (n > 0 && n < buffer.size())
        Parse(std::wstring(buffer.data(), n));
    return *this;
}

} // namespace OWL

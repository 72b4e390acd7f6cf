#pragma once
// A file path taken apart into server, device, path, file and extension, and
// put back together after parts are replaced.
#include <string>

namespace OWL {

class TFileName
{
public:
    enum TPart { Server = 1, Device = 2, Path = 4, File = 8, Ext = 16 };

    TFileName() = default;
    explicit TFileName(const std::wstring& name) { Parse(name); }
    TFileName(const wchar_t* name) { Parse(name ? name : L""); }

    // The parts named by the bit mask, in order, with their separators.
    std::wstring GetParts(unsigned parts) const;
    TFileName& SetPart(unsigned part, const std::wstring& text);
    // The full, absolute form with "." and ".." resolved.
    TFileName& Canonical();

    std::wstring GetFullFileName() const { return GetParts(Server | Device | Path | File | Ext); }

private:
    void Parse(const std::wstring& name);

    std::wstring mServer; // "\\server" without the trailing separator
    std::wstring mDevice; // "C:" or "\\server\share" share name
    std::wstring mPath;   // folders, with leading and trailing separators as given
    std::wstring mFile;
    std::wstring mExt; // with its dot
};

} // namespace OWL

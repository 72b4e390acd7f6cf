#pragma once
// The version resource of a module: its fixed file information and the
// texts of its first string table.
#include <windows.h>

#include <string>
#include <vector>

namespace OWL {

class TModuleVersionInfo
{
public:
    // Throws TXOwl when the module has no version resource.
    explicit TModuleVersionInfo(HINSTANCE module);
    explicit TModuleVersionInfo(const std::wstring& fileName);

    const VS_FIXEDFILEINFO& GetFixedInfo() const { return *mFixed; }
    uint32_t GetFileVersionMS() const { return mFixed->dwFileVersionMS; }
    uint32_t GetFileVersionLS() const { return mFixed->dwFileVersionLS; }

    // A text of the string table; false when it is absent. The pointer lives as long as this object.
    bool GetInfoString(LPCWSTR name, LPCWSTR& value) const;
    bool GetFileVersion(LPCWSTR& value) const { return GetInfoString(L"FileVersion", value); }
    bool GetFileDescription(LPCWSTR& value) const { return GetInfoString(L"FileDescription", value); }
    bool GetProductName(LPCWSTR& value) const { return GetInfoString(L"ProductName", value); }
    bool GetProductVersion(LPCWSTR& value) const { return GetInfoString(L"ProductVersion", value); }

private:
    void Load(const std::wstring& fileName);

    std::vector<BYTE> mBuffer;
    VS_FIXEDFILEINFO* mFixed = nullptr;
    std::wstring mTranslation; // "040904B0" form of the first translation
};

} // namespace OWL

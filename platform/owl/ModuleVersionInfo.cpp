/*
 * Reads a file's version resource into one buffer and answers queries from it. Both constructors
 * go through Load, which finds the fixed part and picks the string table that GetInfoString later
 * searches. The pointers handed out lead into mBuffer, so it must not be resized after Load.
 */
#include "platform/owl/ModuleVersionInfo.h"

#include "platform/owl/Exceptions.h"
#include "platform/owl/Module.h"

#include <cwchar>

namespace OWL {

TModuleVersionInfo::TModuleVersionInfo(HINSTANCE module)
{
    // The temporary TModule only borrows the handle to find the file's path.
    Load(TModule(nullptr, module).GetModuleFileName());
}

TModuleVersionInfo::TModuleVersionInfo(const std::wstring& fileName)
{
    Load(fileName);
}

void TModuleVersionInfo::Load(const std::wstring& fileName)
{
    DWORD handle = 0;
    DWORD size = ::GetFileVersionInfoSizeW(fileName.c_str(), &handle);
    if (size == 0)
        throw TXOwl("module has no version information");
    mBuffer.resize(size);
    if (!::GetFileVersionInfoW(fileName.c_str(), 0, size, mBuffer.data()))
        throw TXOwl("cannot read the version information");

    UINT len = 0;
    void* fixed = nullptr;
    if (!::VerQueryValueW(mBuffer.data(), L"\\", &fixed, &len) || len < sizeof(VS_FIXEDFILEINFO))
        throw TXOwl("version information has no fixed part");
    mFixed = static_cast<VS_FIXEDFILEINFO*>(fixed);

    // The first translation names the string table; US English Unicode when there is none.
    WORD* trans = nullptr;
    WORD lang = 0x0409, codePage = 1200;
    if (::VerQueryValueW(mBuffer.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&trans),
                         &len) &&
        len >= 2 * sizeof(WORD)) {
        // Only the first language and code page pair is used, even when the block lists more.
        lang = trans[0];
        codePage = trans[1];
    }
    wchar_t text[16];
    // Eight hex digits name the table: 0x0409 and 1200 (0x04B0) give "040904B0".
    std::swprintf(text, 16, L"%04X%04X", lang, codePage);
    mTranslation = text;
}

bool TModuleVersionInfo::GetInfoString(LPCWSTR name, LPCWSTR& value) const
{
    // For example, \StringFileInfo\040904B0\FileVersion.
    std::wstring path = L"\\StringFileInfo\\" + mTranslation + L"\\" + name;
    void* text = nullptr;
    UINT len = 0;
    if (!::VerQueryValueW(const_cast<BYTE*>(mBuffer.data()), path.c_str(), &text, &len) || !text || len == 0)
        return false;
    // Set on success only; a failed lookup leaves the caller's value untouched.
    value = static_cast<LPCWSTR>(text);
    return true;
}

} // namespace OWL

// A dialog template built in memory: the host has no resources of its own for its dialogs.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace Host {

class DialogTemplate
{
public:
    // The control kinds of the standard classes.
    static constexpr WORD kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kListBox = 0x83, kComboBox = 0x85;

    DialogTemplate(const std::wstring& caption, short cx, short cy)
    {
        Add<DWORD>(DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU);
        Add<DWORD>(0);
        mCountAt = mBytes.size();
        Add<WORD>(0);
        Add<short>(0), Add<short>(0), Add<short>(cx), Add<short>(cy);
        Add<WORD>(0); // no menu
        Add<WORD>(0); // the standard dialog class
        AddText(caption);
        Add<WORD>(8);
        AddText(L"MS Shell Dlg");
    }

    void AddControl(WORD kind, const std::wstring& text, WORD id, DWORD style, short x, short y, short cx,
                    short cy)
    {
        while (mBytes.size() % 4)
            mBytes.push_back(0);
        Add<DWORD>(style | WS_CHILD | WS_VISIBLE);
        Add<DWORD>(0);
        Add<short>(x), Add<short>(y), Add<short>(cx), Add<short>(cy);
        Add<WORD>(id);
        Add<WORD>(0xFFFF);
        Add<WORD>(kind);
        AddText(text);
        Add<WORD>(0); // no creation data
        WORD count = 0;
        std::memcpy(&count, mBytes.data() + mCountAt, sizeof count);
        ++count;
        std::memcpy(mBytes.data() + mCountAt, &count, sizeof count);
    }

    // The template as the system reads it: in aligned words.
    std::vector<DWORD> Aligned() const
    {
        std::vector<DWORD> aligned((mBytes.size() + 3) / 4);
        std::memcpy(aligned.data(), mBytes.data(), mBytes.size());
        return aligned;
    }

private:
    template <class T> void Add(T value)
    {
        const size_t at = mBytes.size();
        mBytes.resize(at + sizeof(T));
        std::memcpy(mBytes.data() + at, &value, sizeof(T));
    }
    void AddText(const std::wstring& text)
    {
        for (wchar_t c : text)
            Add<wchar_t>(c);
        Add<wchar_t>(0);
    }

    std::vector<unsigned char> mBytes;
    size_t mCountAt = 0;
};

} // namespace Host

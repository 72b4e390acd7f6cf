// Regional settings given by a test instead of the machine's.
#pragma once

#include "base/LocaleInfo.h"

#include <map>
#include <string>

// Answers from the public values map, so a test can start from one of the two ready-made sets and
// change single entries before handing the object on. A type that is not in the map gives 0, the
// failure result of the Windows locale calls.
class FakeLocaleSource : public LocaleInfo::Source
{
public:
    // A decimal-comma locale: "," decimal, "." thousands and date, ";" list, 24-hour clock.
    static FakeLocaleSource DecimalComma()
    {
        FakeLocaleSource s;
        s.values = {
            {LOCALE_SDECIMAL, L","},
            {LOCALE_STHOUSAND, L"."},
            {LOCALE_STIME, L":"},
            {LOCALE_SDATE, L"."},
            {LOCALE_SLIST, L";"},
            {LOCALE_S1159, L""},
            {LOCALE_S2359, L""},
            {LOCALE_ITIME, L"1"},
            {LOCALE_ITIMEMARKPOSN, L"0"},
            {LOCALE_IDEFAULTANSICODEPAGE, L"1252"},
            {LOCALE_STIMEFORMAT, L"HH:mm:ss"},
            {LOCALE_SLONGDATE, L"dddd, d. MMMM yyyy"},
            {LOCALE_SSHORTDATE, L"dd.MM.yyyy"},
        };
        return s;
    }
    // A decimal-point locale with a 12-hour clock and the designator first.
    static FakeLocaleSource DecimalPoint()
    {
        FakeLocaleSource s;
        s.values = {
            {LOCALE_SDECIMAL, L"."},
            {LOCALE_STHOUSAND, L","},
            {LOCALE_STIME, L":"},
            {LOCALE_SDATE, L"/"},
            {LOCALE_SLIST, L","},
            {LOCALE_S1159, L"AM"},
            {LOCALE_S2359, L"PM"},
            {LOCALE_ITIME, L"0"},
            {LOCALE_ITIMEMARKPOSN, L"1"},
            {LOCALE_IDEFAULTANSICODEPAGE, L"932"},
            {LOCALE_STIMEFORMAT, L"tt h:mm:ss"},
            {LOCALE_SLONGDATE, L"MMMM d, yyyy"},
            {LOCALE_SSHORTDATE, L"M/d/yyyy"},
        };
        return s;
    }

    int GetInfoA(LCTYPE type, char* buffer, int size) const override
    {
        const std::wstring* v = Find(type);
        if (!v)
            return 0;
        // Each wide character is simply cut down to a char without a code page, so values for the
        // narrow call have to stay within ASCII.
        const std::string narrow(v->begin(), v->end());
        return Copy(narrow, buffer, size);
    }
    int GetInfoW(LCTYPE type, wchar_t* buffer, int size) const override
    {
        const std::wstring* v = Find(type);
        return v ? Copy(*v, buffer, size) : 0;
    }

    std::map<LCTYPE, std::wstring> values;

private:
    // The pointer leads into the map and holds only until that entry is erased or the map goes
    // away.
    const std::wstring* Find(LCTYPE type) const
    {
        const auto it = values.find(type);
        return it == values.end() ? nullptr : &it->second;
    }
    // Keeps the Windows size contract, with the terminator counted in the result. For "1252"
    // needed is 5: size 0 returns 5 and writes nothing, size 4 returns 0, and size 5 copies the
    // text and returns 5.
    template <typename S, typename C> static int Copy(const S& v, C* buffer, int size)
    {
        const int needed = int(v.size()) + 1;
        // Has to come before the next check, which would otherwise answer a length query with 0,
        // since needed is at least 1.
        if (size == 0)
            return needed;
        if (size < needed)
            return 0;
        std::copy(v.begin(), v.end(), buffer);
        buffer[v.size()] = 0;
        return needed;
    }
};

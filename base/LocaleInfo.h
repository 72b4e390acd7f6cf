// The user's regional settings, read once per process, and the module's standard-library
// locale: numbers without digit grouping, dates and times parsed the module's way.
#pragma once

#include "base/String.h"

#include <windows.h>

#include <cstdint>
#include <locale>

class LocaleInfo
{
public:
    // Where the settings come from; the default asks GetLocaleInfo for the user locale.
    class Source
    {
    public:
        virtual ~Source() = default;
        virtual int GetInfoA(LCTYPE type, char* buffer, int size) const;
        virtual int GetInfoW(LCTYPE type, wchar_t* buffer, int size) const;
    };

    enum class Install {
        No,             // build the record and the locale only
        WhenProcessIsC, // also install the locale and warn, when the process chose no locale
    };

    // Shows a task-modal message box; replaceable so that no test waits on a modal box.
    using TMessageBox = void (*)(const wchar_t* text, const wchar_t* caption);
    static TMessageBox SetMessageBox(TMessageBox show);

    // Host string ids of the messages.
    static constexpr UINT kCaptionId = 20007;
    static constexpr UINT kQueryFailedId = 20008;
    static constexpr UINT kDateSepIsDecimalId = 20009;
    static constexpr UINT kListSepIsDecimalId = 20010;
    static constexpr UINT kOddDecimalSepId = 20011;
    static constexpr UINT kNumericLocaleFirstId = 20012; // to 20017 for the numeric-locale codes
    // The numeric-locale check's own codes, each with a message of its own.
    static constexpr DWORD kNumericLocaleErrorFirst = 0x20000101;
    static constexpr DWORD kNumericLocaleErrorLast = 0x20000106;
    static constexpr UINT kNumericLocaleOtherId = 20018;

    // Host strings 20007..20018 (loaded once, branding applied), or short texts of our own
    // with the same placeholders when the host has none.
    static const KVT::String& HostText(UINT id);

    // The process-wide record, built on first use.
    static const LocaleInfo& Get();

    LocaleInfo(const Source& source, Install install);
    virtual ~LocaleInfo();
    LocaleInfo(const LocaleInfo&) = delete;
    LocaleInfo& operator=(const LocaleInfo&) = delete;

    const char* DecimalSeparatorA() const { return mDecimalSepA; }
    const wchar_t* DecimalSeparator() const { return mDecimalSep; }
    const wchar_t* ThousandsSeparator() const { return mThousandsSep; }
    const wchar_t* TimeSeparator() const { return mTimeSep; }
    const wchar_t* DateSeparator() const { return mDateSep; }
    const wchar_t* ListSeparator() const { return mListSep; }
    const wchar_t* AMDesignator() const { return mAM; }
    const wchar_t* PMDesignator() const { return mPM; }
    const KVT::String& TimeFormat() const { return mTimeFormat; }
    const KVT::String& ShortDateFormat() const { return mShortDateFormat; }
    const KVT::String& LongDateFormat() const { return mLongDateFormat; }
    const std::locale& Locale() const { return mLocale; }
    uint16_t CodePage() const { return mCodePage; }
    bool Is24HourClock() const { return m24Hour; }
    bool IsDesignatorBeforeTime() const { return mDesignatorFirst; }
    bool IsLocaleInstalled() const { return mInstalled; }
    bool QueriesFailed() const { return mQueriesFailed; }

    // The warning about separators that make numbers, dates or lists ambiguous (a later
    // finding replaces an earlier one); numericError is the failure of setting the runtime
    // library's numeric locale, 0 when it succeeded. Empty when there is nothing to say.
    KVT::String ChooseWarning(DWORD numericError) const;

private:
    bool Query(const Source& source);
    void BuildLocale();

    char mDecimalSepA[8] = {};
    wchar_t mDecimalSep[8] = {};
    wchar_t mThousandsSep[8] = {};
    wchar_t mTimeSep[8] = {};
    wchar_t mDateSep[8] = {};
    wchar_t mListSep[8] = {};
    wchar_t mAM[16] = {};
    wchar_t mPM[16] = {};
    KVT::String mTimeFormat;
    KVT::String mShortDateFormat;
    KVT::String mLongDateFormat;
    std::locale mLocale;
    uint16_t mCodePage = 0;
    bool m24Hour = false;
    bool mDesignatorFirst = false;
    bool mInstalled = false;
    bool mQueriesFailed = false;
    const char* mNamedLocale = "C"; // runtime library name of the locale the facets extend
};

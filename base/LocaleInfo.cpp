/*
 * Reads the user's regional settings, builds a standard-library locale from them and, on request,
 * makes it global and warns about ambiguous separators. The constructor keeps a fixed order,
 * because each step reads what the one before stored: Query fills the fields, BuildLocale turns
 * them into facets, and installation and ChooseWarning come last. When a query fails, the locale
 * is still built, but a message takes the place of the installation. Messages go through one
 * replaceable, process-wide function and take their texts from HostText, which needs no LocaleInfo
 * object.
 */
#include "base/LocaleInfo.h"

#include "base/FormatStream.h"
#include "base/NoThousandsSep.h"
#include "base/ResourceString.h"
#include "base/StringStream.h"
#include "base/TimeGet.h"

#include <atomic>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <iomanip>
#include <iterator>
#include <vector>

namespace {

void ShowTaskModalBox(const wchar_t* text, const wchar_t* caption)
{
    MessageBoxW(nullptr, text, caption, MB_OK | MB_ICONWARNING | MB_TASKMODAL);
}

// Atomic, so that SetMessageBox can exchange the function while another thread loads it in Show,
// without a lock.
std::atomic<LocaleInfo::TMessageBox> gMessageBox{&ShowTaskModalBox};

// Texts used when the host executable carries none of its own.
const wchar_t* const kFallbackTexts[] = {
    L"Regional settings",                                                                          // 20007
    L"The regional settings could not be read completely.",                                        // 20008
    L"The date separator equals the decimal separator: dates and numbers may be misread.",         // 20009
    L"The list separator equals the decimal separator: lists of numbers may be misread.",          // 20010
    L"The decimal separator \"%1\" (%2) is not a single comma or period: numbers may be misread.", // 20011
    L"The number format could not be set (no memory).",                                            // 20012
    L"The number format could not be set (invalid category).",                                     // 20013
    L"The number format could not be set (invalid locale name).",                                  // 20014
    L"The number format could not be set (locale not installed).",                                 // 20015
    L"The number format could not be set (code page not supported).",                              // 20016
    L"The number format could not be set (runtime library error).",                                // 20017
    L"The number format could not be set: %1",                                                     // 20018
};

} // namespace

// The index is the id less kCaptionId: 20011 gives entry 4. An id outside 20007..20018 makes at()
// throw, a smaller one because the unsigned difference wraps to a huge index.
const KVT::String& LocaleInfo::HostText(UINT id)
{
    // Filled once, on the first call, and constant from then on, so the references handed out stay
    // valid.
    static const auto texts = [] {
        std::vector<KVT::String> loaded;
        for (UINT i = 0; i < std::size(kFallbackTexts); ++i) {
            KVT::String text = KVT::LoadResourceString(nullptr, LocaleInfo::kCaptionId + i, true);
            // Chosen id by id: a host that carries only some of the texts gets the others from the
            // table.
            loaded.push_back(text.IsEmpty() ? KVT::String(kFallbackTexts[i]) : text);
        }
        return loaded;
    }();
    return texts.at(id - LocaleInfo::kCaptionId);
}

namespace {

template <typename... Args> KVT::String Fill(const KVT::String& format, const Args&... args)
{
    KVT::OFormatStringStream out(format);
    (out << ... << args);
    return out.GetString();
}

KVT::String SystemMessage(DWORD code)
{
    wchar_t buffer[512] = {};
    // No arguments are passed, so inserts in the system's text must be left alone. On failure n is
    // 0 and the result is empty.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                   0, buffer, 511, nullptr);
    std::wstring text(buffer, n);
    // System messages end in a line break, which would otherwise split the sentence that Fill puts
    // them into.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return KVT::String(text);
}

void Show(const KVT::String& text)
{
    gMessageBox.load()(text.CStr(), LocaleInfo::HostText(LocaleInfo::kCaptionId).CStr());
}

} // namespace

int LocaleInfo::Source::GetInfoA(LCTYPE type, char* buffer, int size) const
{
    return GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buffer, size);
}

int LocaleInfo::Source::GetInfoW(LCTYPE type, wchar_t* buffer, int size) const
{
    return GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, size);
}

LocaleInfo::TMessageBox LocaleInfo::SetMessageBox(TMessageBox show)
{
    // Null stands for the standard box, so the stored pointer is never null and Show calls it
    // unchecked.
    return gMessageBox.exchange(show ? show : &ShowTaskModalBox);
}

const LocaleInfo& LocaleInfo::Get()
{
    // Threads that race to the first call wait for one construction. The temporary Source lives
    // only that long, which is enough because the record keeps no reference to it.
    static const LocaleInfo info(Source(), Install::WhenProcessIsC);
    return info;
}

LocaleInfo::LocaleInfo(const Source& source, Install install)
{
    // Reported whatever install says. The fields hold what could be read, and BuildLocale has
    // defaults for empty separators.
    if (!Query(source)) {
        mQueriesFailed = true;
        BuildLocale();
        Show(HostText(kQueryFailedId));
        return;
    }
    BuildLocale();
    if (install != Install::WhenProcessIsC)
        return;
    // Only a process that has chosen no locale of its own gets the module's.
    const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
    if (!numeric || std::strcmp(numeric, "C") != 0)
        return;
    std::setlocale(LC_TIME, "");
    // Only locale objects and streams made after this call pick the new locale up; existing
    // streams keep theirs.
    std::locale::global(mLocale);
    mInstalled = true;

    DWORD numericError = 0;
    // Cleared first, so that a code left by an earlier call is not taken for the cause of this
    // failure.
    SetLastError(0);
    if (!std::setlocale(LC_NUMERIC, mNamedLocale)) {
        numericError = GetLastError();
        // A failure without a code still needs a non-zero one, since ChooseWarning reads 0 as
        // success.
        if (numericError == 0)
            numericError = ERROR_INVALID_PARAMETER;
    }
    const KVT::String warning = ChooseWarning(numericError);
    if (!warning.IsEmpty())
        Show(warning);
}

LocaleInfo::~LocaleInfo() = default;

bool LocaleInfo::Query(const Source& source)
{
    // Shared by the lambdas below. A failure only clears it and the remaining queries still run,
    // so as many settings as possible are filled.
    bool ok = true;
    const auto narrow = [&](LCTYPE type, char* buffer, int size) {
        if (source.GetInfoA(type, buffer, size) == 0)
            ok = false;
        // Ends the text inside the buffer whatever the source wrote, since the fields are read as
        // C strings.
        buffer[size - 1] = 0;
    };
    const auto wide = [&](LCTYPE type, wchar_t* buffer, int size) {
        if (source.GetInfoW(type, buffer, size) == 0)
            ok = false;
        buffer[size - 1] = 0;
    };
    // Numeric settings arrive as digits: "1252" becomes 1252, and an empty answer counts as 0.
    const auto number = [&](LCTYPE type) {
        wchar_t buffer[8] = {};
        wide(type, buffer, 8);
        return _wtoi(buffer);
    };
    const auto text = [&](LCTYPE type, KVT::String& out) {
        // A size of 0 asks for the length needed, terminator included, so format strings have no
        // fixed limit here.
        const int n = source.GetInfoW(type, nullptr, 0);
        if (n <= 0) {
            ok = false;
            return;
        }
        wchar_t* buffer = out.GetBuffer(unsigned(n));
        if (source.GetInfoW(type, buffer, n) == 0)
            ok = false;
        out.ReleaseBuffer();
    };

    narrow(LOCALE_SDECIMAL, mDecimalSepA, 8);
    wide(LOCALE_SDECIMAL, mDecimalSep, 8);
    wide(LOCALE_STHOUSAND, mThousandsSep, 8);
    wide(LOCALE_STIME, mTimeSep, 8);
    wide(LOCALE_SDATE, mDateSep, 8);
    wide(LOCALE_SLIST, mListSep, 8);
    wide(LOCALE_S1159, mAM, 16);
    wide(LOCALE_S2359, mPM, 16);
    m24Hour = number(LOCALE_ITIME) == 1;
    mDesignatorFirst = number(LOCALE_ITIMEMARKPOSN) != 0;
    mCodePage = uint16_t(number(LOCALE_IDEFAULTANSICODEPAGE));
    text(LOCALE_STIMEFORMAT, mTimeFormat);
    text(LOCALE_SLONGDATE, mLongDateFormat);
    text(LOCALE_SSHORTDATE, mShortDateFormat);
    return ok;
}

void LocaleInfo::BuildLocale()
{
    // The runtime library cannot make named locales, so the classic one carries the
    // user's separators in facets of our own.
    const wchar_t decimal = mDecimalSep[0] ? mDecimalSep[0] : L'.';
    const wchar_t thousands = mThousandsSep[0] ? mThousandsSep[0] : L',';
    const char decimalA = mDecimalSepA[0] ? mDecimalSepA[0] : '.';
    // The narrow facet takes the separator only if it is ASCII and differs from the decimal one. A
    // no-break space (0xA0) fails the first test and becomes a plain space.
    const char thousandsA = (thousands < 0x80 && thousands != decimal) ? char(thousands) : ' ';
    // Each step copies the locale with one facet replaced; the char and wchar_t facets are
    // separate, so narrow and wide streams need one each. With refs left at 0 the locales own
    // these two facets and delete them with the last user.
    std::locale loc(std::locale::classic(), new CRTBug_UserRadix_NoThousandsSep<wchar_t>(decimal, thousands));
    loc = std::locale(loc, new CRTBug_UserRadix_NoThousandsSep<char>(decimalA, thousandsA));
    mLocale =
        std::locale(loc, new KVT::time_getEx(mShortDateFormat.CStr(), mDateSep[0] ? mDateSep[0] : L'/'));
    mNamedLocale = "C";
}

KVT::String LocaleInfo::ChooseWarning(DWORD numericError) const
{
    KVT::String warning;
    if (std::wcscmp(mDateSep, mDecimalSep) == 0)
        warning = HostText(kDateSepIsDecimalId);
    if (std::wcscmp(mListSep, mDecimalSep) == 0)
        warning = HostText(kListSepIsDecimalId);
    const size_t n = std::wcslen(mDecimalSep);
    // An empty separator (n of 0) is reported too. For ";" the codes read " 3b", and this warning
    // replaces the list-separator one if that also applied.
    if (n != 1 || (mDecimalSep[0] != L',' && mDecimalSep[0] != L'.')) {
        // Every character as a space and its code, so that invisible ones show.
        KVT::OStringStream codes;
        codes << std::hex;
        for (size_t i = 0; i < n; ++i)
            codes << L' ' << unsigned(mDecimalSep[i]);
        warning = Fill(HostText(kOddDecimalSepId), KVT::String(mDecimalSep), codes.GetString());
    }
    // The codes and the host ids run in parallel: 0x20000103 is 2 past the first and gives 20014.
    // Other non-zero codes are worded by the system.
    if (numericError >= kNumericLocaleErrorFirst && numericError <= kNumericLocaleErrorLast)
        warning = HostText(kNumericLocaleFirstId + (numericError - kNumericLocaleErrorFirst));
    else if (numericError != 0)
        warning = Fill(HostText(kNumericLocaleOtherId), SystemMessage(numericError));
    return warning;
}

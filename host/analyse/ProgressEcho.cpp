#include "host/analyse/ProgressEcho.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

namespace Host::Analyse {

ProgressEcho::ProgressEcho(ProgressService& service, std::wostream& err, uint64_t delayMs)
    : mService(service), mErr(err), mStart(GetTickCount64()), mDelay(delayMs)
{
    if (const char* after = std::getenv("NORVEX_PROGRESS_AFTER_MS")) {
        char* end = nullptr;
        const unsigned long long value = std::strtoull(after, &end, 10);
        if (end != after && *end == '\0')
            mDelay = value;
    }
    mService.SetOnStep([this](LONG percent) { OnStep(percent); });
}

ProgressEcho::~ProgressEcho()
{
    mService.SetOnStep(nullptr);
}

void ProgressEcho::OnStep(LONG percent)
{
    if (mService.Opened().empty() || GetTickCount64() - mStart < mDelay)
        return;
    const ProgressLog& log = *mService.Opened().back();
    if (&log != mShown) {
        mShown = &log;
        mTenths = -1;
        mErr << log.title << L"\n";
    }
    // One line a tenth, with what the display says then (the block a run is in): a line for
    // every text would be a line for every block of a recording of a thousand sweeps.
    const LONG tenth = std::clamp<LONG>(percent, 0, 100) / 10;
    if (tenth <= mTenths)
        return;
    mTenths = tenth;
    mErr << L"  " << tenth * 10 << L" %";
    const std::wstring text = log.texts.Last();
    if (!text.empty() && !IsPercentText(text))
        mErr << L"  " << text;
    mErr << L"\n";
    mErr.flush();
}

bool ProgressEcho::IsPercentText(const std::wstring& text)
{
    // "37 %": a display's own count of what the line already says.
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= L'0' && text[digits] <= L'9')
        ++digits;
    return digits > 0 && text.compare(digits, std::wstring::npos, L" %") == 0;
}

} // namespace Host::Analyse

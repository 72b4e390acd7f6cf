#include "host/analyse/ProgressEcho.h"

#include <windows.h>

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
        mTexts = 0;
        mTenths = -1;
        mErr << log.title << L"\n";
    }
    for (; mTexts < log.texts.size(); ++mTexts)
        if (!log.texts[mTexts].empty())
            mErr << L"  " << log.texts[mTexts] << L"\n";
    if (percent / 10 > mTenths) {
        mTenths = percent / 10;
        mErr << L"  " << mTenths * 10 << L" %\n";
    }
    mErr.flush();
}

} // namespace Host::Analyse

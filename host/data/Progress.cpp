#include "host/data/Progress.h"

#include "host/framework/Framework.h"
#include "hostclient/TypeIds.h"

#include <algorithm>

namespace Host {

namespace {

// The display that a long piece of work on this thread reports to (ProgressPhase).
thread_local Progress* tOpenDisplay = nullptr;

} // namespace

void TextLog::Add(std::wstring_view text)
{
    // The oldest half goes once the tail is twice its length: the work of letting go is spread
    // over the texts added, and the buffers keep the room they had.
    if (mEnds.size() >= 2 * kKept) {
        const size_t cut = mEnds[kKept - 1];
        mChars.erase(0, cut);
        mEnds.erase(mEnds.begin(), mEnds.begin() + static_cast<std::ptrdiff_t>(kKept));
        for (size_t& end : mEnds)
            end -= cut;
        mDropped += kKept;
    }
    mEnds.push_back(mChars.size());
    try {
        mChars.append(text);
    } catch (...) {
        mEnds.pop_back();
        throw;
    }
    mEnds.back() = mChars.size();
}

std::wstring TextLog::At(size_t i) const
{
    if (i < mDropped || i >= Count())
        return {};
    const size_t k = i - mDropped;
    const size_t begin = k == 0 ? 0 : mEnds[k - 1];
    return mChars.substr(begin, mEnds[k] - begin);
}

std::vector<std::wstring> TextLog::All() const
{
    std::vector<std::wstring> all;
    all.reserve(mEnds.size());
    for (size_t i = First(); i < Count(); ++i)
        all.push_back(At(i));
    return all;
}

void ProgressLog::AddStep(LONG percent)
{
    if (steps.size() >= 2 * kKeptSteps) {
        steps.erase(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(kKeptSteps));
        stepsDropped += kKeptSteps;
    }
    steps.push_back(percent);
}

Progress::Progress(ComRef<ProgressService> service, std::shared_ptr<ProgressLog> log, LONG cancelAt,
                   std::function<void(LONG)> onStep, bool own)
    : mOpenedBefore(tOpenDisplay), mService(std::move(service)), mLog(std::move(log)), mCancelAt(cancelAt),
      mOnStep(std::move(onStep)), mOwn(own)
{
    tOpenDisplay = this;
    if (ProgressView* view = mService->View())
        view->Opened(*mLog);
}

Progress::~Progress()
{
    // Displays may close in any order: this one leaves the thread's chain of open ones.
    for (Progress** link = &tOpenDisplay; *link; link = &(*link)->mOpenedBefore)
        if (*link == this) {
            *link = mOpenedBefore;
            break;
        }
    mLog->open = false;
    if (ProgressView* view = mService->View())
        view->Closed(*mLog);
}

HRESULT Progress::Open(LONG, BSTR, BSTR, BSTR, LONG, IHostProgress** progress)
{
    if (progress)
        *progress = nullptr;
    return E_UNEXPECTED;
}

HRESULT Progress::Step(LONG percent)
{
    mLog->AddStep(percent);
    if (mOnStep)
        mOnStep(percent);
    // A stop heard between the steps is this step's answer, whatever the view says now.
    bool stop = percent >= mCancelAt || mStopHeard;
    if (ProgressView* view = mService->View()) {
        const Telling telling(mTelling);
        stop = view->Stepped(*mLog) || stop;
    }
    // Once stopped, a run that asks again is told so again.
    mLog->stopped = mLog->stopped || stop;
    return mLog->stopped ? S_FALSE : S_OK;
}

HRESULT Progress::SetText(BSTR text)
{
    mLog->texts.Add(text ? text : L"");
    return S_OK;
}

Progress* Progress::OpenOnThread()
{
    return tOpenDisplay;
}

bool Progress::Phase(std::wstring_view what, LONG percent)
{
    ProgressView* view = mService->View();
    if (!view)
        return false;
    // Pieces read while the view answers (a repaint) are the windows', not the run's.
    const bool answering = mTelling;
    bool stop = false;
    {
        const Telling telling(mTelling);
        stop = view->Phased(*mLog, what, percent);
    }
    if (answering)
        return stop;
    // A run that stepped to its end only updates its views: nothing of it is left to stop.
    const bool walked = !mLog->steps.empty() && mLog->steps.back() >= 100;
    if (stop && !mLog->stopped && !walked)
        mStopHeard = true;
    if (mStopHeard && !mLog->stopped)
        mLog->pieceAfterStop = std::max(mLog->pieceAfterStop, percent);
    return stop;
}

bool Progress::ReadsCutOnThread()
{
    const Progress* display = tOpenDisplay;
    return display && display->mStopHeard && !display->mLog->stopped && !display->mTelling;
}

namespace {

// The phase that spoke first on the thread and goes on: the pieces read inside it (each sample
// reader's pass) show where it stands, not where each piece stands, which would run from 0 to
// 100 % again and again.
thread_local ProgressPhase* tOuterPhase = nullptr;

} // namespace

ProgressPhase::~ProgressPhase()
{
    if (tOuterPhase == this)
        tOuterPhase = nullptr;
}

bool ProgressPhase::Tell(int64_t done)
{
    const double share = mTotal > 0 ? static_cast<double>(done) * 100.0 / static_cast<double>(mTotal) : 0.0;
    mPercent = static_cast<LONG>(std::clamp(share, 0.0, 100.0));
    Progress* display = Progress::OpenOnThread();
    if (!tOuterPhase)
        tOuterPhase = this;
    const ProgressPhase& shown = *tOuterPhase;
    return display && display->Phase(shown.mWhat, shown.mPercent);
}

HRESULT ProgressService::Open(LONG, BSTR title, BSTR text, BSTR, LONG, IHostProgress** progress)
{
    if (!progress)
        return E_POINTER;
    auto log = std::make_shared<ProgressLog>();
    log->title = title ? title : L"";
    log->texts.Add(text ? text : L"");
    if (mOpened.size() >= kKeptLogs) {
        mOpened.erase(mOpened.begin());
        ++mDropped;
    }
    mOpened.push_back(log);
    *progress = new Progress(ComRef<ProgressService>(this), std::move(log), mCancelAt, mOnStep);
    return S_OK;
}

size_t ProgressService::LogBytes() const
{
    size_t bytes = mOpened.capacity() * sizeof(mOpened[0]);
    for (const auto& log : mOpened)
        bytes += log->Bytes();
    return bytes;
}

ComRef<Progress> ProgressService::OpenOwn(const std::wstring& title)
{
    auto log = std::make_shared<ProgressLog>();
    log->title = title;
    log->own = true;
    log->texts.Add(L"");
    return ComRef<Progress>::Adopt(
        new Progress(ComRef<ProgressService>(this), std::move(log), 101, nullptr, true));
}

namespace {

// The service's host object id (host-property type, sub-kind 16); 0 without the type.
unsigned long ServiceId(Framework& framework)
{
    const unsigned short index = framework.Types().IndexOf(kHostPropertyGUID);
    return index == 0 ? 0 : (static_cast<unsigned long>(index) << 16) | 16;
}

} // namespace

ComRef<ProgressService> InstallProgressService(Framework& framework)
{
    const unsigned long id = ServiceId(framework);
    if (id == 0)
        return ComRef<ProgressService>();
    auto service = ComRef<ProgressService>::Adopt(new ProgressService);
    if (FAILED(framework.Objects().RegisterService(id, static_cast<IHostProgress*>(service.Get()))))
        return ComRef<ProgressService>();
    return service;
}

ComRef<ProgressService> FindProgressService(Framework& framework)
{
    const unsigned long id = ServiceId(framework);
    const ComRef<IUnknown> found = id ? framework.Objects().Find(id) : ComRef<IUnknown>();
    return ComRef<ProgressService>(dynamic_cast<ProgressService*>(found.Get()));
}

} // namespace Host

// The host's progress service and the progress displays it opens. A display keeps the texts
// and steps it was given (tests and the command-line host read them back), answers "cancelled"
// once a chosen percentage is reached or when the person watching stopped it, and closes when
// its last reference goes, as the host's own display does. What a person sees of it (a window
// that keeps the others answering while a long run goes on) is a ProgressView's.
#pragma once

#include "host/com/ComObject.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IHostProgress.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Host {

class Framework;

// Texts one after another in one buffer: a run over thousands of records sets a text for
// each, and a string block for every one of them would cost the run more than the record.
// Only a tail is kept (the last kKept to 2 x kKept texts): a session of many long runs would
// otherwise hold every block's text of every run.
class TextLog
{
public:
    static constexpr size_t kKept = 1024;

    void Add(std::wstring_view text);
    // Every text added, those no longer kept too.
    size_t Count() const { return mDropped + mEnds.size(); }
    bool Empty() const { return Count() == 0; }
    // The first text still kept; below it texts were let go.
    size_t First() const { return mDropped; }
    // Text i (First() to Count() - 1); the last one, empty when there is none.
    std::wstring At(size_t i) const;
    std::wstring Last() const { return Empty() ? std::wstring() : At(Count() - 1); }
    // The texts kept, from First() on.
    std::vector<std::wstring> All() const;
    // What the kept texts hold in memory.
    size_t Bytes() const { return mChars.capacity() * sizeof(wchar_t) + mEnds.capacity() * sizeof(size_t); }

private:
    std::wstring mChars;
    std::vector<size_t> mEnds; // where each kept text ends in mChars
    size_t mDropped = 0;       // texts let go from the front
};

// What one display was given, kept by the service after the display has closed.
struct ProgressLog
{
    // Steps kept: the last kKeptSteps to 2 x kKeptSteps.
    static constexpr size_t kKeptSteps = 4096;

    std::wstring title;
    TextLog texts;           // the opening text first, then each SetText
    std::vector<LONG> steps; // the last ones; stepsDropped went before them
    size_t stepsDropped = 0;
    bool open = true;
    bool own = false;     // a display of the host's own work (a read of the events), not a module's run
    bool stopped = false; // a step answered "cancelled": the run was stopped, not finished
    // A long piece between two steps of the run (a ProgressPhase) heard the stop: the furthest
    // it got after that, in its own percent; -1 when none heard it.
    LONG pieceAfterStop = -1;

    void AddStep(LONG percent);
    size_t StepCount() const { return stepsDropped + steps.size(); }
    // What the log holds in memory.
    size_t Bytes() const
    {
        return sizeof(ProgressLog) + title.capacity() * sizeof(wchar_t) + texts.Bytes() +
               steps.capacity() * sizeof(LONG);
    }
};

class ProgressService;

// What shows the open displays to a person. Told when a display opens and closes, and asked at
// each step (after the log took it) whether the person stopped the run; it runs on the thread
// of the run, inside the run's own calls, so that is where it lets the windows answer.
class ProgressView
{
public:
    virtual ~ProgressView() = default;
    virtual void Opened(const ProgressLog& log) = 0;
    // True: the run is to stop.
    virtual bool Stepped(const ProgressLog& log) = 0;
    virtual void Closed(const ProgressLog& log) = 0;
    // A long piece of the run between two of its steps (a ProgressPhase) got to percent of its
    // own work; told as often as a step, and answered alike. True: the run is to stop.
    virtual bool Phased(const ProgressLog& log, std::wstring_view what, LONG percent)
    {
        (void)log, (void)what, (void)percent;
        return false;
    }
};

class Progress : public ComObject<IHostProgress>
{
public:
    // cancelAt: the percentage from which Step answers "cancelled"; above 100 never.
    // onStep runs inside each Step, as a display's message loop lets the user act.
    // own: a display of the host's own work (the trace's read of the events), which is not
    // among the service's Opened(); stopped, its reads are cut short as a run's are, until it
    // closes.
    Progress(ComRef<ProgressService> service, std::shared_ptr<ProgressLog> log, LONG cancelAt,
             std::function<void(LONG)> onStep, bool own = false);
    ~Progress() override;

    // A display opens no further display.
    HRESULT STDMETHODCALLTYPE Open(LONG, BSTR, BSTR, BSTR, LONG, IHostProgress** progress) override;
    HRESULT STDMETHODCALLTYPE Step(LONG percent) override;
    HRESULT STDMETHODCALLTYPE SetText(BSTR text) override;

    // The display opened last on this thread and still open; null when none is.
    static Progress* OpenOnThread();
    // Tells the view how far a long piece of the run got (ProgressPhase); true: stop asked.
    // A stop heard so by a run with steps still to come is its own: its next step answers
    // "cancelled", and until then its reads are cut short.
    bool Phase(std::wstring_view what, LONG percent);
    // The run of the display open on this thread heard a stop in a long piece and has not yet
    // been told so at a step: what it would read now is thrown away with its results, so its
    // readers give nothing more and the piece ends, and with it the wait for that step. Never
    // while the view answers (a repaint's reads are the windows'), nor once the run was told
    // (its views are read in full as it ends). The host's own display is told at no step: its
    // reads stay cut until it closes, and its reader takes nothing read after the stop.
    static bool ReadsCutOnThread();

private:
    // Set while the view answers a step or a piece of this display.
    struct Telling
    {
        explicit Telling(bool& flag) : mFlag(flag), mWas(flag) { mFlag = true; }
        ~Telling() { mFlag = mWas; }
        Telling(const Telling&) = delete;
        Telling& operator=(const Telling&) = delete;
        bool& mFlag;
        bool mWas;
    };

    Progress* mOpenedBefore = nullptr; // the thread's open display when this one opened
    ComRef<ProgressService> mService;  // its view, asked at each call (it may come or go)
    std::shared_ptr<ProgressLog> mLog;
    LONG mCancelAt;
    std::function<void(LONG)> mOnStep;
    bool mOwn = false;
    bool mTelling = false;   // the view is answering: what it reads is not the run's
    bool mStopHeard = false; // a long piece of the run heard the stop (see Phase)
};

class ProgressService : public ComObject<IHostProgress>
{
public:
    // The next displays answer "cancelled" from this percentage on (101: never).
    void SetCancelAt(LONG percent) { mCancelAt = percent; }
    // Runs inside every Step of the displays opened from now on (null: nothing).
    void SetOnStep(std::function<void(LONG)> onStep) { mOnStep = std::move(onStep); }
    // The logs of the last displays opened (at most kKeptLogs), in order: older ones are let go,
    // so that a session of any number of runs holds no more than these.
    static constexpr size_t kKeptLogs = 8;
    const std::vector<std::shared_ptr<ProgressLog>>& Opened() const { return mOpened; }
    // Displays opened since the service began (or was cleared), those let go too.
    size_t OpenedCount() const { return mDropped + mOpened.size(); }
    // The log of the display opened as number n (from 0, as OpenedCount counts); null when it
    // was let go or is still to come.
    const ProgressLog* OpenedAt(size_t n) const
    {
        return n >= mDropped && n < OpenedCount() ? mOpened[n - mDropped].get() : nullptr;
    }
    void ClearOpened() { mOpened.clear(), mDropped = 0; }
    // What the logs kept hold in memory.
    size_t LogBytes() const;
    // What shows the displays from now on (null: nothing); it outlives its time here.
    void SetView(ProgressView* view) { mView = view; }
    ProgressView* View() const { return mView; }

    HRESULT STDMETHODCALLTYPE Open(LONG kind, BSTR title, BSTR text, BSTR detail, LONG cancellable,
                                   IHostProgress** progress) override;
    // A display of the host's own work (not a module's run): shown and answered as the others,
    // not kept among Opened().
    ComRef<Progress> OpenOwn(const std::wstring& title);
    // The service itself shows nothing.
    HRESULT STDMETHODCALLTYPE Step(LONG) override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE SetText(BSTR) override { return E_UNEXPECTED; }

private:
    LONG mCancelAt = 101;
    std::function<void(LONG)> mOnStep;
    std::vector<std::shared_ptr<ProgressLog>> mOpened;
    size_t mDropped = 0; // logs let go from the front
    ProgressView* mView = nullptr;
};

// A long piece of work inside a run that no step of the run's own covers: a pass over a long
// record's samples, a computed channel's values. Told how far it got, it lets the view of the
// display open on this thread answer (at the view's own pace: most calls end at a comparison of
// tick counts), so that the windows repaint and a Stop is heard; the bar shows the piece's own
// share, the line its name. Without an open display it costs a pointer read. The run itself
// stops at its next step; a stop heard here cuts the run's reads short until then (see
// Progress::ReadsCutOnThread), so that a long pass over the samples ends and the step comes.
class ProgressPhase
{
public:
    // what: its words on the display's line ("statistics of the samples"); total: its units.
    ProgressPhase(std::wstring_view what, int64_t total) : mWhat(what), mTotal(total) {}
    ~ProgressPhase();
    ProgressPhase(const ProgressPhase&) = delete;
    ProgressPhase& operator=(const ProgressPhase&) = delete;
    // done of the total units; true once the person watching asked the run to stop.
    bool At(int64_t done) { return Progress::OpenOnThread() ? Tell(done) : false; }

private:
    bool Tell(int64_t done);
    std::wstring_view mWhat;
    int64_t mTotal;
    LONG mPercent = 0;
};

// Registers the service under its host object id (host-property type, sub-kind 16).
ComRef<ProgressService> InstallProgressService(Framework& framework);
// The service registered with the framework; null when there is none.
ComRef<ProgressService> FindProgressService(Framework& framework);

} // namespace Host

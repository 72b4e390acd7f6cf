// The host's progress window: what a person sees of a long run (an analysis, an export) and
// where they stop it. It shows itself once a run has lasted half a second, over the middle of
// the window that owns it: the display's title as its caption, its text and percentage, a bar,
// and a Stop button. While a run goes on it lets the thread's windows answer: at a step of the
// run, at most every few tens of milliseconds (a tick count compared, nothing more, at the other
// steps), it routes the messages queued, so that windows repaint, menus open and Stop is heard.
// It routes them on a fiber of its own (AnswerFiber): a menu opened then, or left in its keyboard
// mode, does not hold the run, which goes on at the menu's timer messages.
#pragma once

#include "host/app/AnswerFiber.h"
#include "host/app/ObjectWindowProc.h"
#include "host/data/Progress.h"
#include "platform/owl/BufferedPaint.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Host {

// The colour of the bar's done part.
inline constexpr COLORREF kProgressBarColour = RGB(0, 120, 215);

class ProgressWindow : public ProgressView, private OWL::TBufferedPaint
{
public:
    // A run lasts this long before the window shows, and the windows answer this often.
    static constexpr uint64_t kShowAfterMs = 500;
    static constexpr uint64_t kAnswerEveryMs = 50;

    // keys: the application's keys, offered each message the window routes (as its loop does).
    // onBusy: told true when a run first lets the windows answer, false when the last display
    // closed after that.
    ProgressWindow(HWND owner, std::function<bool(MSG&)> keys, std::function<void(bool)> onBusy);
    ~ProgressWindow() override;
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    HWND Window() const { return mWindow; }
    HWND StopButton() const { return mStop; }
    // A display is open: a run is going on.
    bool Running() const { return !mOpen.empty(); }
    // The displays open are all of the host's own work (a read of the events), no module's run.
    bool HostWorkOnly() const
    {
        return !mOpen.empty() &&
               std::all_of(mOpen.begin(), mOpen.end(), [](const OpenDisplay& open) { return open.log->own; });
    }
    // The window is routing messages at a step of a run: whatever they start runs inside the run.
    bool Answering() const { return mAnswering; }
    // The run's display closed while a loop of the windows (a menu) was open: the call that ran it
    // waits for that loop to end before it returns (see AnswerFiber).
    bool Held() const { return mFiber.Held(); }
    // Stops the runs open now at their next step (Stop clicked, Esc, the main window closing);
    // a display opened later is not stopped by it, and a display forgets it when it closes.
    void RequestStop();
    bool StopRequested() const { return !mStopped.empty(); }
    // What the window shows: the percentage of the bar and the line above it.
    LONG Percent() const { return mPercent; }
    std::wstring Line() const { return mLine; }
    // The bar's rectangle in the window's client area.
    RECT BarRect() const;

    // ProgressView
    void Opened(const ProgressLog& log) override;
    bool Stepped(const ProgressLog& log) override;
    void Closed(const ProgressLog& log) override;
    // Answers as at a step, the bar and line showing the piece's own progress.
    bool Phased(const ProgressLog& log, std::wstring_view what, LONG percent) override;

private:
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void PaintBuffer(OWL::TDC& dc, const OWL::TRect& dirty) override;
    // The window over the owner's middle, shown without taking the keys from it.
    void Show(const ProgressLog& log);
    // At most every kAnswerEveryMs: shows the window once the run has lasted, updates it and
    // routes the queued messages. True: the run is to stop.
    bool Answered(const ProgressLog& log);
    // Whether a stop was asked of this display while it was open.
    bool StoppedFor(const ProgressLog& log) const;
    // Reads the display's step and text; repaints what changed.
    void Update(const ProgressLog& log);
    // Lets the windows answer at a step of the display: on the fiber when the step is made from
    // the calls the display was opened in, else on the run's own stack.
    void Answer(const ProgressLog& log);
    // Routes the queued messages; a WM_QUIT among them stops the run and is posted again once
    // the run is over.
    void RouteQueued();
    // The display's last one closed: the window goes, and what waited for the run is told.
    void Finish();
    // Where the display was opened (AnswerFiber::Context); 0 when it is not open.
    uintptr_t ContextOf(const ProgressLog& log) const;

    HWND mOwner;
    std::function<bool(MSG&)> mKeys;
    std::function<void(bool)> mOnBusy;
    HWND mWindow = nullptr;
    ObjectWindowOwner mWindowOwner;
    HWND mStop = nullptr;
    struct OpenDisplay
    {
        const ProgressLog* log;
        uintptr_t context; // the calls it was opened in
    };
    std::vector<OpenDisplay> mOpen; // the displays open, the latest last
    AnswerFiber mFiber;
    uint64_t mOpenedAt = 0;
    uint64_t mAnsweredAt = 0;
    bool mBusy = false;                       // the windows answered during this run
    bool mAnswering = false;                  // routing messages now, on the fiber or in place
    bool mInPlace = false;                    // routing on the run's stack: a step inside waits
    std::vector<const ProgressLog*> mStopped; // the open displays a stop was asked of
    bool mQuit = false;
    int mQuitCode = 0;
    LONG mPercent = 0;
    std::wstring mLine;
    // While a piece of the run between its steps is told (Phased): what the window shows of it.
    const std::wstring* mPhaseLine = nullptr;
    LONG mPhasePercent = 0;
    uint64_t mSteppedAt = 0; // the run's own last step
};

} // namespace Host

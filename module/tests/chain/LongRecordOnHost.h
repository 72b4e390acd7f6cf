// A long record (tens of millions of samples) under the stand-in host's main window as a person
// meets it with the keys and the mouse: spikes held as a recorded record's samples are, the
// settings file Ctrl+S writes, and what the trace shows of the markers read.
#pragma once

#include "module/tests/chain/InputDriver.h"
#include "module/tests/chain/MainWindowOnHost.h"

#include "host/data/SyntheticRecording.h"
#include "host/mainwindow/ProgressWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace ChainTests {

// Driver ticks count only while messages are routed: a loaded machine may take minutes.
inline constexpr int kDriverTicks = 40000;
// Spikes every 100 ms at 20 kHz, computed once and held as a recorded record's samples are.
inline constexpr double kRate = 20000.0;

inline Host::SyntheticRecipe Spikes()
{
    Host::SyntheticRecipe synth;
    synth.sampleRate = kRate;
    synth.jitter = 0.0;
    return synth;
}

// The spikes' peak ticks in a record of ticks ticks.
inline std::vector<int32_t> SpikeTicks(int32_t ticks)
{
    std::vector<int32_t> at;
    for (int64_t k = 0, t = 0; (t = Host::ComputedSpikeTick(Spikes(), k)) < ticks; ++k)
        at.push_back(static_cast<int32_t>(t));
    return at;
}

// One record of the spikes in mV, or the same as inward synaptic currents in pA: -20 pA at rest,
// each event 40 pA downward (samples in amperes, about 1e-11).
inline Host::Recording HeldRecord(int32_t ticks, bool currents)
{
    const Host::Recording computed = Host::ComputedSpikeRecording(Spikes(), ticks);
    Host::Recording held;
    held.channels = computed.channels;
    if (currents)
        held.channels[0] = {L"Im", Host::SplitUnit(L"pA")};
    Host::Record& record = held.AddRecord(1.0 / kRate, 0.0);
    std::vector<float>& samples = record.samples[0];
    samples.resize(static_cast<size_t>(ticks));
    computed.records[0]->ReadSamples(0, 0, ticks, samples.data());
    if (currents)
        for (float& v : samples)
            v = static_cast<float>(-20e-12 - (static_cast<double>(v) + 0.065) * 4e-10);
    return held;
}

// A click at a point of the screen (a window's frame), through the input queue.
inline void ClickOnScreen(HWND window, POINT at)
{
    ScreenToClient(window, &at);
    ClickAt(window, at);
}

// Writes a line to its file for each save, and counts the saves.
class CountingKeeper : public Host::MainWindow::SettingsKeeper
{
public:
    CountingKeeper()
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        mFile = std::wstring(temp) + L"norvex-long-markers-" + std::to_wstring(GetCurrentProcessId()) +
                L".norvex";
        DeleteFileW(mFile.c_str());
    }
    ~CountingKeeper() override { DeleteFileW(mFile.c_str()); }
    std::wstring File() const override { return mFile; }
    bool Save(HWND, bool) override
    {
        ++saves;
        std::ofstream(mFile.c_str()) << "settings\n";
        return true;
    }
    bool Changed() override { return false; }
    bool Written() const { return GetFileAttributesW(mFile.c_str()) != INVALID_FILE_ATTRIBUTES; }

    int saves = 0;

private:
    std::wstring mFile;
};

// The marker heads the trace shows between two columns: runs of marker colours along a row
// through the heads of the first channel's band.
inline int HeadsIn(const TracePicture& picture, const Host::TraceLayout& layout,
                   const std::set<COLORREF>& colours, int left, int right)
{
    const int y = Host::ChannelBand(layout, 0).top + 2;
    int heads = 0;
    bool inHead = false;
    for (int x = std::max(left, layout.left); x < std::min(right, layout.left + layout.width); ++x) {
        const bool marker = colours.count(picture.ClientPixel(x, y)) > 0;
        heads += marker && !inHead ? 1 : 0;
        inHead = marker;
    }
    return heads;
}

// Pixels of a colour in the heads' strip of the first channel's band between two columns.
inline int StripPixels(const TracePicture& picture, const Host::TraceLayout& layout, COLORREF colour,
                       int left, int right)
{
    const RECT band = Host::ChannelBand(layout, 0);
    int count = 0;
    for (int y = band.top; y <= band.top + Host::kTraceMarkerHead; ++y)
        for (int x = std::max(left, layout.left); x < std::min(right, layout.left + layout.width); ++x)
            count += picture.ClientPixel(x, y) == colour ? 1 : 0;
    return count;
}

inline std::set<COLORREF> MarkerColours(Host::TraceView& trace)
{
    std::set<COLORREF> colours;
    for (const Host::TraceMarker& marker : trace.Markers())
        colours.insert(marker.colour);
    return colours;
}

// The run's events with their peak in [from, to).
inline size_t RunEventsIn(MainWindowOnHost& on, int32_t from, int32_t to)
{
    size_t n = 0;
    for (uint64_t i = 0; i < on.Runner().GetEventCount(); ++i) {
        const int32_t tick = on.Runner().GetEvent(i).mEvent.mTick;
        n += tick >= from && tick < to ? 1 : 0;
    }
    return n;
}

// Alt+N opens the Norvex menu and N chooses its first entry, Analyze (Channel or Selection).
inline Steps AnalyzeWithTheKeys(Host::MainWindow& main)
{
    return {{"Alt+N opens the Norvex menu",
             [&main] {
                 SetForegroundWindow(main.Window());
                 PressKey('N', {VK_MENU});
                 return true;
             }},
            {"N: Analyze", [] { return MenuOpen() && (PressKey('N'), true); }}};
}

inline double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

inline LARGE_INTEGER Now()
{
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return now;
}

// The title of the progress window of the host's own reads of events.
inline constexpr wchar_t kReadingTitle[] = L"Reading the events";

// Whether the progress window shows the host's read of events.
inline bool ReadingWindowShown(Host::ProgressWindow& progress)
{
    return IsWindowVisible(progress.Window()) && WindowTextOf(progress.Window()) == kReadingTitle;
}

// Norvex > Analyze with the keys, and Ctrl+S pressed the moment the run's progress window has
// closed; closed: when it did.
inline Steps AnalyzeThenCtrlSAsItCloses(Host::MainWindow& main, LARGE_INTEGER& closed)
{
    Host::ProgressWindow& progress = main.RunProgress();
    return AnalyzeWithTheKeys(main) +
           Steps{{"the run goes on", [&progress] { return progress.Running(); }},
                 {"its progress window closes; Ctrl+S at once", [&progress, &closed] {
                      if (progress.Running())
                          return false;
                      closed = Now();
                      PressKey('S', {VK_CONTROL});
                      return true;
                  }}};
}

// The host's selection dragged over all but the ends of the record in view (5 to 95 %), with
// the mouse.
inline void DragOverMost(Host::MainWindow& main)
{
    Host::TraceView& trace = main.Trace();
    const Host::TraceLayout whole = trace.Layout();
    RECT client{};
    GetClientRect(trace.Window(), &client);
    SetForegroundWindow(main.Window());
    DragAt(trace.Window(), POINT{whole.left + whole.width / 20, client.bottom / 2},
           POINT{whole.left + whole.width * 19 / 20, client.bottom / 2});
}

// Where in a read the progress window stands: in its first pass over the samples (the
// detector's statistics, before anything is read), or in the read's own part (own: its line
// says so), from and below a percentage.
struct ReadPoint
{
    const char* name;
    bool own;
    LONG from;
    LONG to;
};

enum class StopBy { Stop, Esc, CloseBox };

struct StopCase
{
    const char* name;
    StopBy how;
    ReadPoint point;
};

inline constexpr ReadPoint kEarly{"early", false, 0, 101}, kMidway{"midway", true, 40, 60},
    kLate{"late", true, 75, 101};

// Stop, Esc and the close box, early (the pass over the samples), midway and late.
inline std::vector<StopCase> StopCases()
{
    return {
        {"Stop", StopBy::Stop, kEarly},
        {"Esc", StopBy::Esc, kEarly},
        {"the close box", StopBy::CloseBox, kEarly},
        {"Stop", StopBy::Stop, kMidway},
        {"Esc", StopBy::Esc, kMidway},
        {"the close box", StopBy::CloseBox, kMidway},
        {"Stop", StopBy::Stop, kLate},
        {"Esc", StopBy::Esc, kLate},
        {"the close box", StopBy::CloseBox, kLate},
    };
}

// Stops a read as a person does once the progress window shows it at the case's point: Stop
// clicked, Esc pressed or the window's close box clicked, through the input queue. ownLine: how
// the window's line begins in the read's own part. A read may be begun again until it stops one.
class ReadStopper
{
public:
    ReadStopper(Host::ProgressWindow& progress, const StopCase& stop, const wchar_t* ownLine)
        : mProgress(progress), mStop(stop), mOwnLine(ownLine)
    {
    }
    // A read begins: its window has not shown its own part yet.
    void Begin() { mOwnShown = false; }
    // True once it has stopped the read; false while the window does not show the point.
    bool Stop()
    {
        if (!IsWindowVisible(mProgress.Window()))
            return false;
        mOwnShown = mOwnShown || mProgress.Line().rfind(mOwnLine, 0) == 0;
        if (mOwnShown != mStop.point.own || mProgress.Percent() < mStop.point.from ||
            mProgress.Percent() >= mStop.point.to)
            return false;
        line = mProgress.Line();
        if (mStop.how == StopBy::CloseBox) {
            const POINT box = CloseBoxOf(mProgress.Window());
            if (box.x < 0)
                return false;
            at = Now();
            ClickOnScreen(mProgress.Window(), box);
        } else if (mStop.how == StopBy::Esc) {
            at = Now();
            PressKey(VK_ESCAPE);
        } else {
            at = Now();
            ClickAt(mProgress.StopButton(), ClientCentre(mProgress.StopButton()));
        }
        clicked = true;
        return true;
    }
    // The read was through before the click came: it is to be begun again.
    void Again()
    {
        std::printf("%s, %s: clicked at \"%ls\" as the read was through; again\n", mStop.name,
                    mStop.point.name, line.c_str());
        clicked = false;
    }
    // The read ended then: the time from the click, said and given.
    double Ended(const LARGE_INTEGER& end) const
    {
        const double seconds = Seconds(at, end);
        std::printf("%s, %s: clicked at \"%ls\", the read ended %.3f s later\n", mStop.name, mStop.point.name,
                    line.c_str(), seconds);
        return seconds;
    }

    bool clicked = false;
    LARGE_INTEGER at{};
    std::wstring line; // what the window's line said then

private:
    Host::ProgressWindow& mProgress;
    StopCase mStop;
    const wchar_t* mOwnLine;
    bool mOwnShown = false;
};

// The times from each stop to the read's end, at the median and the longest.
inline void PrintStopTimes(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    if (!times.empty())
        std::printf("a click to the read's end: %.3f s at the median, %.3f s at the longest\n",
                    times[times.size() / 2], times.back());
}

} // namespace ChainTests

#include "bench/Responsiveness.h"

#include "bench/DocumentRun.h"
#include "bench/Stopwatch.h"

#include "document/AnalysisType.h"
#include "document/ChanCalcSettings.h"
#include "document/CycleDetector.h"
#include "document/NXDoc.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"
#include "host/DataDocumentFactory.h"
#include "host/app/MessageLoop.h"
#include "host/chancalc/HostCalculation.h"
#include "host/data/DataDocument.h"
#include "host/data/DataFile.h"
#include "host/data/SyntheticRecording.h"
#include "host/mainwindow/MainWindow.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/ICustomDocument.h"
#include "platform/hostapi/IHUXClassObject.h"

#include <cstdio>
#include <cwchar>
#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace Bench {

namespace {

namespace Id = NX::Doc::Id;

constexpr int32_t kHeight = 5; // the "Height" parameter of the action-potential types

// When the thread's messages were routed: a thread timer dispatches only from a loop that
// routes them (the main loop, or the progress window's at a step of a run).
class AnswerClock
{
public:
    AnswerClock()
    {
        sActive = this;
        mTimer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &AnswerClock::Tick);
    }
    ~AnswerClock()
    {
        KillTimer(nullptr, mTimer);
        sActive = nullptr;
    }
    AnswerClock(const AnswerClock&) = delete;
    AnswerClock& operator=(const AnswerClock&) = delete;

    void Start()
    {
        mTimes.clear();
        mTimes.push_back(Now());
    }
    // The largest gap between two answers from Start to now, and when it began (seconds after
    // Start).
    std::pair<double, double> LongestGap()
    {
        mTimes.push_back(Now());
        double gap = 0.0, at = 0.0;
        for (size_t i = 1; i < mTimes.size(); ++i)
            if (mTimes[i] - mTimes[i - 1] > gap) {
                gap = mTimes[i] - mTimes[i - 1];
                at = mTimes[i - 1] - mTimes.front();
            }
        return {gap, at};
    }

private:
    static double Now()
    {
        LARGE_INTEGER count{}, frequency{};
        QueryPerformanceCounter(&count);
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        if (sActive)
            sActive->mTimes.push_back(Now());
    }

    static inline AnswerClock* sActive = nullptr;
    UINT_PTR mTimer = 0;
    std::vector<double> mTimes;
};

double Now()
{
    LARGE_INTEGER count{}, frequency{};
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// File > Save Settings as the main window offers it, without a file: it counts the saves and
// when the last was taken.
class SaveCounter : public Host::MainWindow::SettingsKeeper
{
public:
    std::wstring File() const override { return L"bench.norvex"; }
    bool Save(HWND, bool) override
    {
        ++saves;
        savedAt = Now();
        return true;
    }
    bool Changed() override { return false; }

    int saves = 0;
    double savedAt = 0.0;
};

// A key pressed and let go with Ctrl held, through the system's input queue, as a person does.
void PressCtrl(WORD key)
{
    INPUT keys[4]{};
    for (INPUT& k : keys)
        k.type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[3].ki.wVk = VK_CONTROL;
    keys[1].ki.wVk = keys[2].ki.wVk = key;
    keys[2].ki.dwFlags = keys[3].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(4, keys, sizeof(INPUT));
}

// The progress window, watched: the moment the run's display ("Processing") closes, Ctrl+S is
// pressed, as a person presses it then: it goes through the input queue and reaches the window
// at its next message.
class ClosingWatch : public Host::ProgressView
{
public:
    explicit ClosingWatch(Host::ProgressService& service) : mService(service), mInner(service.View())
    {
        mService.SetView(this);
    }
    ~ClosingWatch() override { mService.SetView(mInner); }
    ClosingWatch(const ClosingWatch&) = delete;
    ClosingWatch& operator=(const ClosingWatch&) = delete;

    void Opened(const Host::ProgressLog& log) override { mInner->Opened(log); }
    bool Stepped(const Host::ProgressLog& log) override { return mInner->Stepped(log); }
    bool Phased(const Host::ProgressLog& log, std::wstring_view what, LONG percent) override
    {
        return mInner->Phased(log, what, percent);
    }
    void Closed(const Host::ProgressLog& log) override
    {
        mInner->Closed(log);
        if (log.title != L"Processing" || closedAt > 0.0)
            return;
        closedAt = Now();
        PressCtrl('S');
    }

    double closedAt = 0.0;

private:
    Host::ProgressService& mService;
    Host::ProgressView* mInner;
};

// The main window over the module's document on a recording, as ./norvex gui opens it.
class WindowOnRecording
{
public:
    WindowOnRecording(HostWithModule& host, Host::Recording recording, int32_t type) : mHost(host)
    {
        Host::Framework& framework = host.Framework();
        InstallDocViewServicesOnce(host);
        mFile = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(recording)));
        mData = Host::CreateDataDocument(framework, mFile);
        const ComRef<IUnknown> docClass = framework.Objects().Find(GetNXDocTypeId());
        mDocument = mData->OpenModuleDocument(docClass.Get());
        ComRef<NX::Doc::INXDocInterface> face;
        if (!mDocument || FAILED(mDocument->QueryInterface(NX::Doc::IID_INXDocInterface, face.OutVoid())))
            throw std::runtime_error("the module's analysis document does not open");
        mDoc = static_cast<NX::Doc::NXDoc*>(face.Get());
        NX::Doc::SettingsCollection& settings = mDoc->GetSettings();
        settings.FindAs<NX::Doc::TSettingInt>(Id::kAnalysisType)->mValue = type;
        if (type == NX::Doc::kActionPotential)
            settings.SetDouble(Id::kMinPeakWidthAP, 0.5);
        ComRef<ICustomDocClass> documentClass;
        if (docClass)
            docClass->QueryInterface(IID_ICustomDocClass, documentClass.OutVoid());
        mMain = std::make_unique<Host::MainWindow>(host.StandIn(), *mData.Get(), mDocument.Get(),
                                                   documentClass.Get(), L"Responsiveness");
        SetWindowPos(mMain->Window(), HWND_TOP, 0, 0, 900, 560, SWP_SHOWWINDOW);
        mMain->SetSettingsKeeper(&mSaves);
        Settle();
    }
    ~WindowOnRecording()
    {
        mMain->SetSettingsKeeper(nullptr);
        mMain.reset();
        Host::PumpMessages();
        if (mDocument)
            mData->CloseModuleDocument(mDocument.Get());
    }

    // A Height channel computed on a channel of its own, scaled automatically, as Channel >
    // Channel Calculation... puts it there.
    void ShowComputedHeight()
    {
        Host::Framework& framework = mHost.Framework();
        const LONG channel = mFile->AddChannel(L"Channel 2");
        ComRef<IGenericClassObject> settingsClass;
        if (const ComRef<IUnknown> found =
                framework.Objects().Find(NX::ChanCalc::SettingsCOM::GetSettingsClassId()))
            found->QueryInterface(IID_IGenericClassObject, settingsClass.OutVoid());
        ComRef<IPersistObject> settings;
        if (channel < 0 || !settingsClass ||
            FAILED(settingsClass->CreateInstance(nullptr, IID_IPersistObject, settings.OutVoid())))
            throw std::runtime_error("no computed channel can be made");
        static_cast<NX::ChanCalc::SettingsCOM*>(settings.Get())->mParam = kHeight;
        if (FAILED(Host::InstallModuleCalculation(framework, *mData.Get(), channel,
                                                  NX::ChanCalc::SettingsCOM::GetTypeId(), settings.Get())))
            throw std::runtime_error("the computed Height channel was refused");
        mMain->Trace().Refresh();
        Settle();
    }

    // Norvex > Analyze to analyse the host's selection, dragged from 5 to 95 % of the record.
    void SelectMost()
    {
        mDoc->GetSettings().SetBool(Id::kAnalyseSelection, true);
        const int32_t length = mFile->GetRecording().records[0]->LengthTicks();
        const HostPosition from{length / 20, 0}, to{length / 20 * 19, 0};
        mData->GetSelectionObjectImpl().SetSelection(0, &from, &to);
        Settle();
    }

    // The Table View, as Norvex > Table View opens it.
    void OpenTableView()
    {
        const UINT table = mMain->CommandOf(L"Norvex|Table View");
        if (table == 0)
            throw std::runtime_error("the main window has no Norvex > Table View");
        SendMessageW(mMain->Window(), WM_COMMAND, table, 0);
        Settle();
    }

    struct Analysed
    {
        double seconds = 0.0;
        double gap = 0.0;     // the longest time without an answer
        double gapAt = 0.0;   // and when that began
        double command = 0.0; // from the progress display's close to a command chosen then taken
    };

    // Analyze through the menu command, as a click on it runs it; File > Save Settings chosen as
    // its progress display closes.
    Analysed Analyze()
    {
        Settle();
        const UINT analyze = mMain->CommandOf(L"Norvex|Analyze");
        if (analyze == 0)
            throw std::runtime_error("the main window has no Norvex > Analyze");
        const int saves = mSaves.saves;
        // The keys go to the main window, as after a click on it.
        SetForegroundWindow(mMain->Window());
        SetFocus(mMain->Trace().Window());
        ClosingWatch closing(mHost.StandIn().GetProgress());
        AnswerClock clock;
        clock.Start();
        Stopwatch watch;
        SendMessageW(mMain->Window(), WM_COMMAND, analyze, 0);
        // What the run left to do, in the order the main loop takes it: the messages and the keys
        // first (Ctrl+S among them), then the views and the trace repainted and a computed
        // channel's values put off during the run read and drawn.
        Host::PumpMessages([this](MSG& msg) { return mMain->TranslateKeys(msg); });
        Settle();
        double idleSince = 0.0;
        while (mMain->Trace().ValuesPutOff() || mSaves.saves == saves) {
            // A command refused would leave the bench waiting for good: say so instead.
            const std::wstring status = mMain->StatusText(0);
            if (std::wcsncmp(status.c_str(), L"Not while", 9) == 0)
                throw std::runtime_error("the command chosen as the run ended was refused");
            idleSince = mMain->Busy() ? 0.0 : idleSince > 0.0 ? idleSince : Now();
            if (closing.closedAt <= 0.0 && idleSince > 0.0 && Now() - idleSince > 60.0)
                throw std::runtime_error("the run's progress display was not seen to close");
            if (closing.closedAt > 0.0 && Now() - closing.closedAt > 60.0)
                throw std::runtime_error("Ctrl+S pressed as the run ended was not taken");
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            Settle();
        }
        Analysed a;
        a.seconds = watch.Seconds();
        std::tie(a.gap, a.gapAt) = clock.LongestGap();
        if (closing.closedAt <= 0.0 || mSaves.saves != saves + 1)
            throw std::runtime_error("the command chosen as the run ended was not taken once");
        a.command = mSaves.savedAt - closing.closedAt;
        return a;
    }

    // Each record's first visit after a run, from the first record on: seconds per change, the
    // window repainted.
    std::vector<double> VisitRecords()
    {
        std::vector<double> changes;
        mMain->Trace().SetRecord(0);
        Settle();
        for (int32_t r = 1; r < mMain->Trace().RecordCount(); ++r) {
            Stopwatch watch;
            SendMessageW(mMain->Window(), WM_COMMAND, Host::MainWindow::kCmdNextRecord, 0);
            Settle();
            changes.push_back(watch.Seconds());
        }
        return changes;
    }

    int64_t Events() const { return static_cast<int64_t>(mDoc->GetCycleDetector()->GetEventCount()); }

private:
    // Until every message is routed and every window painted, the window's keys among them.
    void Settle()
    {
        const auto keys = [this](MSG& msg) { return mMain->TranslateKeys(msg); };
        for (int i = 0; i < 4; ++i) {
            RedrawWindow(mMain->Window(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
            Host::PumpMessages(keys);
        }
    }

    HostWithModule& mHost;
    ComRef<Host::DataFile> mFile;
    ComRef<Host::DataDocument> mData;
    ComRef<ICustomDocument> mDocument;
    NX::Doc::NXDoc* mDoc = nullptr;
    SaveCounter mSaves;
    std::unique_ptr<Host::MainWindow> mMain;
};

Host::Recording ManyEvents(bool quick)
{
    Host::SyntheticRecipe synth;
    synth.sampleRate = 10000.0;
    synth.records = 8;
    synth.recordSeconds = quick ? 10.0 : 100.0;
    synth.eventRate = 250.0; // about 25,000 a record of 100 s
    synth.jitter = 0.3;
    synth.noiseRms = 0.0005;
    return Host::GenerateSynthetic(synth).recording;
}

// Spikes in one record of ticks at 20 kHz, held as a recorded one is (the trace view draws held
// samples).
Host::Recording HeldSpikes(int32_t ticks)
{
    Host::SyntheticRecipe synth;
    synth.sampleRate = 20000.0;
    synth.eventRate = 2.0;
    synth.jitter = 0.0;
    Host::Recording computed = Host::ComputedSpikeRecording(synth, ticks);
    Host::Recording held;
    held.channels = computed.channels;
    Host::Record& record = held.AddRecord(1.0 / synth.sampleRate, 0.0);
    record.samples[0].resize(static_cast<size_t>(ticks));
    computed.records[0]->ReadSamples(0, 0, ticks, record.samples[0].data());
    return held;
}

// The hour in one record, held.
Host::Recording OneHour(bool quick)
{
    return HeldSpikes(quick ? 7200000 : 72000000);
}

// Ten hours in one record (720 M samples at 20 kHz), computed as they are read: held, it would
// take 2.9 GB.
Host::Recording TenHours(bool quick)
{
    Host::SyntheticRecipe synth;
    synth.sampleRate = 20000.0;
    synth.eventRate = 2.0;
    synth.jitter = 0.0;
    return Host::ComputedSpikeRecording(synth, quick ? 72000000 : 720000000);
}

ResponsivenessRow Measure(HostWithModule& host, const std::string& what, Host::Recording recording,
                          int32_t type, bool computed, bool table, int runs, bool visit)
{
    ResponsivenessRow row;
    row.what = what;
    for (const Host::RecordPtr& record : recording.records)
        row.samples += record->LengthTicks();
    WindowOnRecording on(host, std::move(recording), type);
    if (computed)
        on.ShowComputedHeight();
    if (table)
        on.OpenTableView();
    std::vector<double> seconds, gaps, gapsAt, changes, commands;
    for (int i = 0; i < runs; ++i) {
        const WindowOnRecording::Analysed a = on.Analyze();
        seconds.push_back(a.seconds);
        gaps.push_back(a.gap);
        gapsAt.push_back(a.gapAt);
        commands.push_back(a.command);
        if (visit)
            for (double c : on.VisitRecords())
                changes.push_back(c);
    }
    row.events = on.Events();
    row.analyzeSeconds = Median(seconds);
    row.analyzeGap = Median(gaps);
    row.analyzeGapAt = Median(gapsAt);
    row.recordChangeSeconds = Median(changes);
    for (double c : changes)
        row.recordChangeLongest = std::max(row.recordChangeLongest, c);
    row.firstCommandSeconds = Median(commands);
    for (double c : commands)
        row.firstCommandLongest = std::max(row.firstCommandLongest, c);
    return row;
}

} // namespace

void TimeResponsiveness(HostWithModule& host, int runs, bool quick,
                        const std::function<void(const ResponsivenessRow&)>& measured)
{
    const int32_t ap = NX::Doc::kActionPotential, type0 = NX::Doc::kGeneralUnstimulated;
    measured(Measure(host, "8 records, 25,000 APs each", ManyEvents(quick), ap, false, false, runs, true));
    measured(
        Measure(host, "the same, computed Height shown", ManyEvents(quick), ap, true, false, runs, true));
    measured(Measure(host, "the same, Table View open", ManyEvents(quick), ap, false, true, runs, false));
    measured(Measure(host, "1 hour in one record, type 0", OneHour(quick), type0, false, false, runs, false));
    measured(
        Measure(host, "the same, type 2", OneHour(quick), NX::Doc::kSynaptic, false, false, runs, false));
    measured(
        Measure(host, "the same, computed Height shown", OneHour(quick), type0, true, false, runs, false));
    measured(
        Measure(host, "10 hours in one record, computed", TenHours(quick), type0, false, false, runs, false));
    measured(
        Measure(host, "the same, computed Height shown", TenHours(quick), type0, true, false, runs, false));
}

ChannelMemory MeasureChannelMemory(HostWithModule& host, int32_t ticks, bool channel, bool part)
{
    ChannelMemory m;
    m.samplesBytes = static_cast<double>(ticks) * sizeof(float);
    WindowOnRecording on(host, HeldSpikes(ticks), NX::Doc::kGeneralUnstimulated);
    if (part)
        on.SelectMost();
    if (channel && !part)
        on.ShowComputedHeight();
    on.Analyze();
    if (channel && part)
        on.ShowComputedHeight();
    const Memory memory = ProcessMemory();
    m.workingSet = memory.workingSet;
    m.peak = memory.peakWorkingSet;
    m.events = on.Events();
    return m;
}

} // namespace Bench

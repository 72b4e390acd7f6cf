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
        Host::PumpMessages();
    }
    ~WindowOnRecording()
    {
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

    // The Table View, as Norvex > Table View opens it.
    void OpenTableView()
    {
        const UINT table = mMain->CommandOf(L"Norvex|Table View");
        if (table == 0)
            throw std::runtime_error("the main window has no Norvex > Table View");
        SendMessageW(mMain->Window(), WM_COMMAND, table, 0);
        Settle();
    }

    // Analyze through the menu command, as a click on it runs it: its seconds, the longest time
    // without an answer and when that began.
    std::tuple<double, double, double> Analyze()
    {
        Settle();
        const UINT analyze = mMain->CommandOf(L"Norvex|Analyze");
        if (analyze == 0)
            throw std::runtime_error("the main window has no Norvex > Analyze");
        AnswerClock clock;
        clock.Start();
        Stopwatch watch;
        SendMessageW(mMain->Window(), WM_COMMAND, analyze, 0);
        // What the run left to do: the views and the trace repainted, a computed channel's values
        // put off during the run read and drawn.
        Settle();
        while (mMain->Trace().ValuesPutOff()) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            Settle();
        }
        const double seconds = watch.Seconds();
        const auto [gap, at] = clock.LongestGap();
        return {seconds, gap, at};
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
    // Until every message is routed and every window painted.
    void Settle()
    {
        for (int i = 0; i < 4; ++i) {
            RedrawWindow(mMain->Window(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
            Host::PumpMessages();
        }
    }

    HostWithModule& mHost;
    ComRef<Host::DataFile> mFile;
    ComRef<Host::DataDocument> mData;
    ComRef<ICustomDocument> mDocument;
    NX::Doc::NXDoc* mDoc = nullptr;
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

// The hour in one record, held as a recorded one is (the trace view draws held samples).
Host::Recording OneHour(bool quick)
{
    Host::SyntheticRecipe synth;
    synth.sampleRate = 20000.0;
    synth.eventRate = 2.0;
    synth.jitter = 0.0;
    const int32_t ticks = quick ? 7200000 : 72000000;
    Host::Recording computed = Host::ComputedSpikeRecording(synth, ticks);
    Host::Recording held;
    held.channels = computed.channels;
    Host::Record& record = held.AddRecord(1.0 / synth.sampleRate, 0.0);
    record.samples[0].resize(static_cast<size_t>(ticks));
    computed.records[0]->ReadSamples(0, 0, ticks, record.samples[0].data());
    return held;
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
    std::vector<double> seconds, gaps, gapsAt, changes;
    for (int i = 0; i < runs; ++i) {
        const auto [s, gap, at] = on.Analyze();
        seconds.push_back(s);
        gaps.push_back(gap);
        gapsAt.push_back(at);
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
    return row;
}

} // namespace

std::vector<ResponsivenessRow> TimeResponsiveness(HostWithModule& host, int runs, bool quick)
{
    std::vector<ResponsivenessRow> rows;
    rows.push_back(Measure(host, "8 records, 25,000 APs each", ManyEvents(quick), NX::Doc::kActionPotential,
                           false, false, runs, true));
    rows.push_back(Measure(host, "the same, computed Height shown", ManyEvents(quick),
                           NX::Doc::kActionPotential, true, false, runs, true));
    rows.push_back(Measure(host, "the same, Table View open", ManyEvents(quick), NX::Doc::kActionPotential,
                           false, true, runs, false));
    rows.push_back(Measure(host, "1 hour in one record, type 0", OneHour(quick),
                           NX::Doc::kGeneralUnstimulated, false, false, runs, false));
    return rows;
}

} // namespace Bench

// Settings, a look at the Detector page, Cancel: as a person does it, through the main window's
// menu and clicks on the dialog. The Detector page's preview puts its own expressions on the
// analysis's formula objects; Cancel leaves the analysis as it was: the events its formula
// objects deliver, the markers the host's trace view shows, and the Analysis View's events.
#include "module/tests/chain/MainWindowOnHost.h"

#include "dialog/NXPreview_Stimulated.h"
#include "dialog/NXPreview_VY.h"
#include "dialog/SettingsDlg.h"
#include "dialog/Sub_DetectorBase.h"
#include "dialog/Sub_DetectorUnStim.h"
#include "document/FormulaCalcTypeId.h"
#include "hostclient/DocumentHelpers.h"
#include "module/tests/chain/InputDriver.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

using ChainTests::MainWindowOnHost;
using ChainTests::OpenViews;
using ChainTests::TracePicture;
namespace Id = NX::Doc::Id;

// What a person can see of an analysis: the objects linked as markers with the events they
// deliver, the trace view's markers, and the events the Analysis View steps through.
struct AnalysisSeen
{
    std::vector<std::tuple<LONG, std::wstring, std::wstring>> objects;    // id, expression, unit
    std::vector<std::tuple<LONG, int32_t, int32_t, double>> objectEvents; // id, record, tick, value
    std::vector<std::tuple<int, int32_t, std::wstring>> markers;          // channel, tick, text
    std::vector<std::pair<int32_t, int32_t>> analysisEvents;              // record, peak tick
    std::wstring analysisStatus;

    bool operator==(const AnalysisSeen&) const = default;
};

AnalysisSeen Seen(MainWindowOnHost& on, OpenViews& views)
{
    AnalysisSeen seen;
    for (LONG id : on.LinkedObjects()) {
        const ComRef<Host::Calc::HostObject> object = on.file->GetObjects().Find(id);
        if (!object)
            continue;
        seen.objects.emplace_back(id, object->Expression(), object->Units());
        ChainTests::ForEachObjectEvent(
            *on.file.Get(), KVT::String(object->Key().c_str()),
            [&](int32_t record, const uint8_t* bytes, long) {
                KVTEventBase event{};
                std::memcpy(&event, bytes, sizeof event);
                seen.objectEvents.push_back({id, record, event.mTick, event.mValue});
            });
    }
    for (const Host::TraceMarker& marker : on.main->Trace().Markers())
        seen.markers.emplace_back(marker.channel, marker.tick, marker.text);
    for (uint64_t n = 0; n < on.Runner().GetEventCount(); ++n)
        seen.analysisEvents.emplace_back(on.Runner().GetEvent(n).mRecord,
                                         on.Runner().GetEvent(n).mEvent.mMaxTick);
    seen.analysisStatus = views.analysis ? views.analysis->GetStatusText() : std::wstring();
    return seen;
}

// The preview of the settings dialog's Detector page, once the page is up.
NX::NXPreviewBase* DetectorPreview(HWND dialog)
{
    auto* settings = dynamic_cast<NX::Dlg::SettingsDlg*>(OWL::GetWindowPtr(dialog));
    if (!settings || !settings->GetPage())
        return nullptr;
    if (auto* stimulated = dynamic_cast<NX::Dlg::Sub_DetectorBase*>(settings->GetPage()))
        return stimulated->GetPreview();
    if (auto* unstimulated = dynamic_cast<NX::Dlg::Sub_DetectorUnStim*>(settings->GetPage()))
        return unstimulated->GetPreview();
    return nullptr;
}

struct CancelCase
{
    const char* label;
    const wchar_t* recording;
    int32_t type;
    std::function<void(NX::Doc::SettingsCollection&)> edit;
    bool escape = false; // the dialog ended with the Escape key, not the Cancel button
};

void StimulusArtefacts(NX::Doc::SettingsCollection& s)
{
    s.FindAs<NX::Doc::TSettingInt>(Id::kStimulusMethod)->mValue = 3;
    s.SetDouble(Id::kStimulusHeightEvoked, 0.003);
    s.SetDouble(Id::kStimulusHeightPopSpike, 0.003);
}

TEST(SettingsCancel, LookingAtTheDetectorPageAndCancellingLeavesTheAnalysisAsItWas)
{
    const CancelCase cases[] = {
        {"action potential", L"ap", NX::Doc::kActionPotential,
         [](NX::Doc::SettingsCollection& s) { s.SetDouble(Id::kMinPeakWidthAP, 0.5); }},
        {"cardiac action potential", L"cardiac", NX::Doc::kCardiacActionPotential,
         [](NX::Doc::SettingsCollection&) {}},
        {"evoked response", L"evoked", NX::Doc::kEvokedResponse,
         [](NX::Doc::SettingsCollection& s) {
             StimulusArtefacts(s);
             s.SetDouble(Id::kMinPeakHeight, 0.0005);
             s.SetDouble(Id::kDetectionStart, 2.5);
             s.SetDouble(Id::kDetectionEnd, 50.0);
         }},
        {"population spike", L"evoked", NX::Doc::kPopulationSpike,
         [](NX::Doc::SettingsCollection& s) {
             StimulusArtefacts(s);
             s.SetDouble(Id::kDetectionStart, 0.5);
             s.SetDouble(Id::kDetectionEnd, 10.0);
         }},
        // The General page's preview puts the sibling's detection on the same objects.
        {"general, Escape", L"ap", NX::Doc::kGeneralUnstimulated, [](NX::Doc::SettingsCollection&) {}, true},
    };
    for (const CancelCase& c : cases) {
        SCOPED_TRACE(c.label);
        MainWindowOnHost on(ChainTests::SyntheticNamed(c.recording));
        on.SetType(c.type);
        c.edit(on.Settings());
        on.Menu(L"Norvex|Analyze");
        ASSERT_GT(on.Runner().GetEventCount(), 1u);
        OpenViews views(on);
        ASSERT_NE(nullptr, views.analysis);
        // The main window in front, the views beside it, a few events in the trace's view.
        SetWindowPos(on.main->Window(), HWND_TOP, 0, 0, 900, 560, SWP_SHOWWINDOW);
        SetWindowPos(views.analysisSite, HWND_TOP, 900, 0, 500, 300, SWP_SHOWWINDOW | SWP_NOACTIVATE);
        SetWindowPos(views.tableSite, HWND_TOP, 900, 300, 500, 300, SWP_SHOWWINDOW | SWP_NOACTIVATE);
        SetForegroundWindow(on.main->Window());
        SetFocus(on.main->Trace().Window());
        Host::PumpMessages();
        const AnalysisSeen before = Seen(on, views);
        ASSERT_FALSE(before.markers.empty());
        ASSERT_FALSE(before.objectEvents.empty());
        const TracePicture traceBefore(on.main->Trace().Window());
        const std::wstring detectorBefore =
            on.file->GetObjects().Find(on.ObjectId(Id::kDetectorObject))->Expression();

        // The dialog opens on another tab, so that the Detector tab is a change of page.
        on.Settings().FindAs<NX::Doc::TSettingInt>(Id::kDialogPage)->mValue = 1;
        int previewRebuilds = 0;
        std::wstring whileOpen;
        ChainTests::StepDriver driver(ChainTests::Join(
            ChainTests::OpenSettingsSteps(on),
            {
                {"its Detector tab is clicked",
                 [] {
                     HWND dialog = ChainTests::FindDialogWith(L"Norvex Settings");
                     HWND tabs = dialog ? FindWindowExW(dialog, nullptr, WC_TABCONTROLW, nullptr) : nullptr;
                     RECT first{};
                     if (!tabs || !TabCtrl_GetItemRect(tabs, 0, &first) || TabCtrl_GetCurSel(tabs) != 1)
                         return false;
                     ChainTests::ClickAt(
                         tabs, POINT{(first.left + first.right) / 2, (first.top + first.bottom) / 2});
                     return true;
                 }},
                {"the Detector page's preview has drawn its detection",
                 [&] {
                     HWND dialog = ChainTests::FindDialogWith(L"Norvex Settings");
                     NX::NXPreviewBase* preview = dialog ? DetectorPreview(dialog) : nullptr;
                     if (!preview || preview->GetRebuildCount() == 0)
                         return false;
                     previewRebuilds = preview->GetRebuildCount();
                     const ComRef<Host::Calc::HostObject> detector =
                         on.file->GetObjects().Find(on.ObjectId(Id::kDetectorObject));
                     whileOpen = detector ? detector->Expression() : L"?";
                     return true;
                 }},
                {"Cancel is clicked, or Escape pressed",
                 [&c] {
                     HWND dialog = ChainTests::FindDialogWith(L"Norvex Settings");
                     HWND cancel = dialog ? GetDlgItem(dialog, IDCANCEL) : nullptr;
                     if (!cancel)
                         return false;
                     if (c.escape)
                         ChainTests::PressKey(VK_ESCAPE);
                     else
                         ChainTests::ClickAt(cancel, ChainTests::ClientCentre(cancel));
                     return true;
                 }},
                {"the dialog has closed",
                 [] { return ChainTests::FindDialogWith(L"Norvex Settings") == nullptr; }},
            }));
        driver.SetSeen([&on] { return ChainTests::MainWindowSeen(*on.main); });
        driver.RunUntilDone();
        Host::PumpMessages();
        ASSERT_TRUE(driver.Done()) << "stuck at: " << driver.Stuck();
        EXPECT_GT(previewRebuilds, 0);
        // What the preview put on the detector object is its own.
        EXPECT_NE(detectorBefore, whileOpen);

        const AnalysisSeen after = Seen(on, views);
        EXPECT_EQ(before.objects, after.objects);
        EXPECT_EQ(before.objectEvents.size(), after.objectEvents.size());
        EXPECT_EQ(before.objectEvents, after.objectEvents);
        EXPECT_EQ(before.markers.size(), after.markers.size());
        EXPECT_EQ(before.markers, after.markers);
        EXPECT_EQ(before.analysisEvents, after.analysisEvents);
        EXPECT_EQ(before.analysisStatus, after.analysisStatus);
        // And the trace view shows it as before, pixel for pixel.
        const TracePicture traceAfter(on.main->Trace().Window());
        const std::wstring shot = L"SettingsCancel-" + std::to_wstring(c.type);
        TestSupport::SaveShot(traceAfter.whole, shot);
        ASSERT_EQ(traceBefore.whole.Width(), traceAfter.whole.Width());
        ASSERT_EQ(traceBefore.whole.Height(), traceAfter.whole.Height());
        EXPECT_EQ(0, ChainTests::CountDifferentPixels(traceBefore.whole, traceAfter.whole))
            << "pixels of the trace view changed";
    }
}

// A settings dialog that fails once its preview has put its own texts on the analysis's
// objects: the source object's as the General page's preview puts it, the detector's empty as
// the Action Potential page's does.
Host::DataFile* gFailingDialogFile = nullptr;
NX::Doc::SettingsCollection* gFailingDialogAnalysis = nullptr;

INT_PTR FailingDialog(NX::Doc::SettingsDialogRequest&)
{
    IUnknown* file = static_cast<IHostDataFile*>(gFailingDialogFile);
    const auto object = [](int32_t setting) {
        return MakeChannelReference(gFailingDialogAnalysis->GetLongValue(setting), kRefKindObject);
    };
    EXPECT_TRUE(InstallChannelCalc(file, GetFormulaCalcTypeId(), KVT::String(L"ch1"), KVT::String(L"mV"),
                                   object(Id::kTickSourceObject)));
    EXPECT_TRUE(InstallChannelCalc(file, GetFormulaCalcTypeId(), KVT::String(), KVT::String(L"mV"),
                                   object(Id::kDetectorObject)));
    throw std::runtime_error("the dialog failed");
}

TEST(SettingsCancel, ADialogThatFailsPutsTheAnalysisTextsBackToo)
{
    ChainTests::RunOnHost on(ChainTests::SyntheticNamed(L"ap"));
    on.SetActionPotentials();
    ASSERT_TRUE(on.Doc().RunAnalysis(false, true));
    ASSERT_EQ(std::vector<LONG>{on.ObjectId(Id::kDetectorObject)}, on.LinkedObjects());
    auto texts = [&on] {
        std::vector<std::wstring> expressions;
        for (int32_t setting : {Id::kTickSourceObject, Id::kDetectorObject, Id::kCalculationObject}) {
            const ComRef<Host::Calc::HostObject> object = on.file->GetObjects().Find(on.ObjectId(setting));
            expressions.push_back(object ? object->Expression() + L" [" + object->Units() + L"]" : L"-");
        }
        return expressions;
    };
    const std::vector<std::wstring> before = texts();
    const std::vector<ChainTests::ObjectEvent> eventsBefore = on.HostEvaluation();
    ASSERT_GT(eventsBefore.size(), 3u);

    gFailingDialogFile = on.file.Get();
    gFailingDialogAnalysis = &on.Settings();
    on.Doc().SetSettingsDialogRun(&FailingDialog);
    EXPECT_THROW(on.Doc().ShowSettingsDialog(0, nullptr), std::runtime_error);
    EXPECT_EQ(before, texts());
    EXPECT_EQ(eventsBefore.size(), on.HostEvaluation().size());
    EXPECT_EQ(std::vector<LONG>{on.ObjectId(Id::kDetectorObject)}, on.LinkedObjects());
}

} // namespace

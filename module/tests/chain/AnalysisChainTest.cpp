// Every analysis type end to end on the stand-in host with the loaded module: the source,
// detector and calculation texts that the expression builder writes from the settings are put
// on the host's formula objects of a data file, as an analysis run puts them, and the
// calculation object, read through the host's formula source, gives the known peaks of a
// synthetic recording of that kind. General and Synaptic analyses detect through the
// stand-in sibling extension.
#include "document/DrevikDataChildData.h"
#include "document/ExpressionBuilder.h"
#include "document/NXSettingIO.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"
#include "engine/EventFCalc.h"
#include "host/DataDocumentFactory.h"
#include "host/calc/EvalCommand.h"
#include "host/data/DataFile.h"
#include "host/data/SyntheticRecording.h"
#include "hostclient/DocumentHelpers.h"
#include "hostclient/EnumGetterBase.h"
#include "hostclient/TypeIdClass.h"
#include "hostclient/TypeIds.h"
#include "module/tests/LoadedModuleEnvironment.h"
#include "module/tests/chain/ObjectEvents.h"
#include "platform/hostapi/IEnumEventEx.h"
#include "platform/hostapi/IHostDocumentInfo.h"
#include "platform/hostapi/IHostFormulaSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace Id = NX::Doc::Id;
using NX::Enum::EventFCalc;

using MeasuredEvent = ChainTests::ObjectEvent;

// The settings of one analysis, changed from the defaults as a user would for the recording.
struct SettingsEdit
{
    NX::Doc::SettingsCollection& settings;

    void Int(int32_t id, int value)
    {
        auto* setting = settings.FindAs<NX::Doc::TSettingInt>(id);
        ASSERT_NE(nullptr, setting) << id;
        setting->mValue = value;
    }
    void Double(int32_t id, double value)
    {
        ASSERT_NE(nullptr, settings.FindAs<NX::Doc::TSettingDouble>(id)) << id;
        settings.SetDouble(id, value);
    }
};

// A data file with its data document and the settings of its channel 0, and what an analysis
// run does with them: the three formula objects, the source reference, the texts put on the
// objects, and the calculation object's events read record by record.
class AnalysisOnFormulaObjects
{
public:
    explicit AnalysisOnFormulaObjects(Host::Recording recording)
        : mFile(ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(recording)))),
          mDocument(Host::CreateDataDocument(ModuleTests::Loaded().host->GetFramework(), mFile))
    {
        mSettings.AddChannel(0, -1, Document());
        const int32_t ids[] = {Id::kTickSourceObject, Id::kDetectorObject, Id::kCalculationObject};
        for (int32_t id : ids) {
            LONGLONG reference = kUnsetReference;
            KVT::String key;
            {
                KVT::StringOutParam out(key);
                EXPECT_EQ(S_OK, mDocument->CreateObject(0, 0, 0, out, &reference));
            }
            mSettings.SetLong(id, ReferenceIndex(reference));
        }
    }

    NX::Doc::SettingsCollection& Settings() { return mSettings; }
    IUnknown* Document() { return static_cast<IHostDataDocument*>(mDocument.Get()); }

    // The source, detector and measurement texts on objects 2023, 2024 and 2025.
    void PutFormulas()
    {
        const int32_t channel = mSettings.GetCurrentChannel();
        auto* child = NX::Doc::DrevikDataChildData::GetOrCreate(mFile.Get());
        ASSERT_NE(nullptr, child);
        ASSERT_EQ(S_OK, child->SetSourceRef(NX::SourceRef{channel, NX::kSourceRefFlags}.ToBits()));

        KVT::String source;
        ASSERT_TRUE(GetValueText(source, Document(), MakeChannelReference(channel, kRefKindChannel)));
        const int32_t type = static_cast<int32_t>(mSettings.Find(Id::kAnalysisType)->AsDouble());
        IVYDetectionSettings* sibling = mSettings.GetDetectionSet();
        short usesExpression = 0;
        if ((type == NX::Doc::kGeneralUnstimulated || type == NX::Doc::kSynaptic) && sibling &&
            SUCCEEDED(sibling->UsesChannelExpression(&usesExpression)) && usesExpression) {
            KVT::String expression;
            {
                KVT::StringOutParam out(expression);
                ASSERT_EQ(S_OK, sibling->GetChannelExpression(source.GetInterface(), out));
            }
            source = expression;
        }
        Put(Id::kTickSourceObject, source);

        KVT::String detector;
        NX::ExpressionBuilder writer(mSettings, Document(), detector, NX::ExpressionBuilder::kBuildDetector);
        ASSERT_NE(L"77", detector.ToWString());
        Put(Id::kDetectorObject, detector);

        KVT::String measure;
        NX::ExpressionBuilder builder(mSettings, Document(), measure, NX::ExpressionBuilder::kDetectorText);
        if (type == NX::Doc::kEvokedResponse)
            builder.BuildStimulusDetector(measure);
        builder.BuildCalculation(measure);
        Put(Id::kCalculationObject, measure);
        mTexts = {source.ToWString(), detector.ToWString(), measure.ToWString()};
    }

    // The texts as put on the objects, for the failure messages.
    const std::vector<std::wstring>& Texts() const { return mTexts; }

    // Every event of the calculation object, record by record, through the host's formula
    // source of its key text.
    std::vector<MeasuredEvent> ReadCalculation()
    {
        KVT::String key(L"unread");
        NX::ExpressionBuilder reader(mSettings, Document(), key, NX::ExpressionBuilder::kCalculationText);
        return ChainTests::ReadObjectEvents(*mFile.Get(), key);
    }

private:
    void Put(int32_t objectSetting, const KVT::String& text)
    {
        const LONGLONG reference = MakeChannelReference(
            static_cast<LONG>(mSettings.Find(objectSetting)->AsDouble()), kRefKindObject);
        EXPECT_TRUE(InstallChannelCalc(Document(), TypeIdClass<&kFormulaCalcGUID, 0>::GetTypeId(), text,
                                       KVT::String(), reference))
            << text.ToWString();
    }

    ComRef<Host::DataFile> mFile;
    ComRef<Host::DataDocument> mDocument;
    NX::Doc::SettingsCollection mSettings;
    std::vector<std::wstring> mTexts;
};

// What a case expects of each measured event against its known one.
struct KnownPeak
{
    Host::SyntheticEvent known;
    Host::SyntheticEvent stimulus; // record -1: none
};

struct ChainCase
{
    const wchar_t* label;
    int32_t type;
    Host::SyntheticRecipe recording;
    std::function<void(SettingsEdit&)> edit;
    bool downwardExpression; // the sibling detects on the negative of the channel
    Host::SyntheticEventKind peakKind;
    bool firstStimulusPerRecord;
    int tickTolerance;
    double height; // V
    double heightTolerance;
};

Host::SyntheticRecipe Named(const wchar_t* name)
{
    return *Host::Calc::SyntheticRecipeNamed(name);
}

// Synaptic potentials: small, slower than spikes, a few a second.
Host::SyntheticRecipe SynapticPotentials(double amplitude)
{
    Host::SyntheticRecipe synth;
    synth.kind = Host::SyntheticKind::ActionPotentials;
    synth.records = 2;
    synth.amplitude = amplitude;
    synth.riseMs = 1.0;
    synth.decayMs = 5.0;
    synth.eventRate = 5.0;
    return synth;
}

std::vector<KnownPeak> KnownPeaks(const Host::SyntheticRecording& synthetic, const ChainCase& c)
{
    std::vector<KnownPeak> peaks;
    Host::SyntheticEvent stimulus{Host::SyntheticEventKind::Stimulus, -1, -1, 0.0};
    int32_t takenRecord = -1;
    for (const Host::SyntheticEvent& e : synthetic.events) {
        if (e.kind == Host::SyntheticEventKind::Stimulus)
            stimulus = e;
        if (e.kind != c.peakKind)
            continue;
        if (c.firstStimulusPerRecord && takenRecord == e.record)
            continue;
        takenRecord = e.record;
        peaks.push_back({e, stimulus});
    }
    return peaks;
}

TEST(AnalysisChain, EveryTypeFindsTheKnownPeaksOfItsRecording)
{
    const Host::SyntheticRecipe ap = Named(L"ap");
    const Host::SyntheticRecipe cardiac = Named(L"cardiac");
    const Host::SyntheticRecipe evoked = Named(L"evoked");
    auto evokedSettings = [](int method) {
        return [method](SettingsEdit& edit) {
            edit.Int(Id::kStimulusMethod, method);
            edit.Double(Id::kStimulusHeightEvoked, 0.003); // the artefact is 5 mV
            edit.Double(Id::kMinPeakHeight, 0.0005);       // the response 1 mV
            // The response's top lies beyond the population spike on its rise.
            edit.Double(Id::kDetectionStart, 2.5);
            edit.Double(Id::kDetectionEnd, 50.0);
        };
    };
    // Heights are signed (downward events are negative) and measured from a baseline in front
    // of the event, which the tails of earlier events move a little.
    const ChainCase cases[] = {
        {L"general", NX::Doc::kGeneralUnstimulated, ap, [](SettingsEdit&) {}, false,
         Host::SyntheticEventKind::Peak, false, 1, ap.amplitude, 0.001},
        {L"general, downward through the sibling's expression", NX::Doc::kGeneralUnstimulated,
         SynapticPotentials(-0.02), [](SettingsEdit&) {}, true, Host::SyntheticEventKind::Peak, false, 1,
         -0.02, 0.0004},
        {L"synaptic", NX::Doc::kSynaptic, SynapticPotentials(0.005), [](SettingsEdit&) {}, false,
         Host::SyntheticEventKind::Peak, false, 1, 0.005, 0.0002},
        {L"synaptic, downward through the sibling's expression", NX::Doc::kSynaptic,
         SynapticPotentials(-0.005), [](SettingsEdit&) {}, true, Host::SyntheticEventKind::Peak, false, 1,
         -0.005, 0.0002},
        {L"cardiac action potential", NX::Doc::kCardiacActionPotential, cardiac, [](SettingsEdit&) {}, false,
         Host::SyntheticEventKind::Peak, false, 1, cardiac.amplitude, 0.0005},
        // Spikes of about 1 ms at half height.
        {L"action potential", NX::Doc::kActionPotential, ap,
         [](SettingsEdit& edit) { edit.Double(Id::kMinPeakWidthAP, 0.5); }, false,
         Host::SyntheticEventKind::Peak, false, 1, ap.amplitude, 0.001},
        // The baseline is searched inside the window after the stimulus, where this response
        // (which starts with the artefact) has already risen: most of its 1 mV, not all.
        {L"evoked response, every artefact", NX::Doc::kEvokedResponse, evoked, evokedSettings(3), false,
         Host::SyntheticEventKind::Response, false, 3, 0.00085, 0.00015},
        {L"evoked response, first artefact per record", NX::Doc::kEvokedResponse, evoked, evokedSettings(4),
         false, Host::SyntheticEventKind::Response, true, 3, 0.00085, 0.00015},
        {L"population spike", NX::Doc::kPopulationSpike, evoked,
         [](SettingsEdit& edit) {
             edit.Int(Id::kStimulusMethod, 3);
             edit.Double(Id::kStimulusHeightPopSpike, 0.003);
             edit.Double(Id::kDetectionStart, 0.5);
             edit.Double(Id::kDetectionEnd, 10.0);
         },
         false, Host::SyntheticEventKind::PopulationSpike, false, 1, evoked.popSpikeAmplitude, 0.0005},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.label)));
        const Host::SyntheticRecording synthetic = Host::GenerateSynthetic(c.recording);
        const std::vector<KnownPeak> known = KnownPeaks(synthetic, c);
        ASSERT_GT(known.size(), 1u);

        AnalysisOnFormulaObjects analysis(synthetic.recording);
        NX::Doc::SettingsCollection& settings = analysis.Settings();
        SettingsEdit edit{settings};
        edit.Int(Id::kAnalysisType, c.type);
        c.edit(edit);
        ASSERT_EQ(S_OK,
                  settings.GetDetectionSet()->SetParam(kVYParamFunction, c.downwardExpression ? 1.0 : 0.0));
        analysis.PutFormulas();
        SCOPED_TRACE(testing::PrintToString(analysis.Texts()));
        const std::vector<MeasuredEvent> measured = analysis.ReadCalculation();

        ASSERT_EQ(known.size(), measured.size());
        for (size_t i = 0; i < known.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "event " << i);
            const Host::SyntheticEvent& peak = known[i].known;
            const EventFCalc& event = measured[i].event;
            EXPECT_EQ(peak.record, measured[i].record);
            if (c.type == NX::Doc::kPopulationSpike) {
                // The spike's trough is the record's first spare tick.
                EXPECT_LE(std::abs(peak.tick - event.mSpareTick1), c.tickTolerance);
                EXPECT_NEAR(c.height, event.mPopSpikeHeight, c.heightTolerance);
            } else {
                EXPECT_LE(std::abs(peak.tick - event.mTick), c.tickTolerance);
                EXPECT_NEAR(c.height, event.mHeight, c.heightTolerance);
            }
            if (known[i].stimulus.record >= 0) {
                EXPECT_EQ(known[i].stimulus.tick, event.mStimulusTick);
                if (c.type == NX::Doc::kEvokedResponse) {
                    // The search window reached the baseline stage: 2.5 ms are 25 ticks.
                    EXPECT_GE(event.mBaselineEndTick, event.mStimulusTick + 25);
                }
            } else {
                EXPECT_EQ(-1, event.mStimulusTick);
            }
        }
    }
}

} // namespace

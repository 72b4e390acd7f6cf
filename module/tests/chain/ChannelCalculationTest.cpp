// The "Norvex" channel calculation on the stand-in host: its class objects, the output
// description the host receives for each scale, its titles, the values a channel reads after
// a run, the update bracket of an automatic scaling, and what a change of the analysis type
// does to a channel that shows a parameter.
#include "document/ChanCalc.h"
#include "document/DrevikDataChildData.h"
#include "document/ParamTable.h"
#include "hostclient/TypeIdClass.h"
#include "module/tests/chain/ChannelCalcOnHost.h"
#include "platform/hostapi/IHUXCommandHandler.h"
#include "platform/hostapi/IHostChannelCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ChanCalcChain {

TEST(ChannelCalculation, ClassObjectsTellTheirIdsNamesCategoriesAndInterfaces)
{
    CalcOnHost run;
    const unsigned long calcId = SettingsCOM::GetTypeId();
    const unsigned long settingsId = SettingsCOM::GetSettingsClassId();
    EXPECT_EQ(0u, calcId & 0xFFFF);
    EXPECT_EQ(calcId | 1, settingsId);

    const ComRef<IUnknown> calcObject = TheFramework().Objects().Find(calcId);
    const ComRef<IUnknown> settingsObject = TheFramework().Objects().Find(settingsId);
    ASSERT_TRUE(calcObject);
    ASSERT_TRUE(settingsObject);
    const auto answers = [](IUnknown* object, REFIID iid) {
        ComRef<IUnknown> face;
        return object->QueryInterface(iid, face.OutVoid()) == S_OK && face;
    };
    EXPECT_TRUE(answers(calcObject.Get(), IID_IHUXClassObject));
    EXPECT_TRUE(answers(calcObject.Get(), IID_ICalculationClass));
    EXPECT_FALSE(answers(calcObject.Get(), IID_IPersistClassObject));
    EXPECT_TRUE(answers(settingsObject.Get(), IID_IPersistClassObject));
    EXPECT_TRUE(answers(settingsObject.Get(), IID_IGenericClassObject));
    EXPECT_FALSE(answers(settingsObject.Get(), IID_ICalculationClass));

    const struct
    {
        IUnknown* object;
        unsigned long id;
        const wchar_t* name;
        GUID category;
        GUID other;
    } classes[] = {
        {calcObject.Get(), calcId, L"Norvex", kCalculationCategory, kCalcSettingsCategory},
        {settingsObject.Get(), settingsId, L"NorvexSettings", kCalcSettingsCategory, kCalculationCategory}};
    for (const auto& c : classes) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id);
        ComRef<IHUXClassObject> face;
        ASSERT_EQ(S_OK, c.object->QueryInterface(IID_IHUXClassObject, face.OutVoid()));
        unsigned long id = 0;
        EXPECT_EQ(S_OK, face->GetClassId(&id));
        EXPECT_EQ(c.id, id);
        const GUID* category = nullptr;
        EXPECT_EQ(S_OK, face->GetCategory(&category));
        ASSERT_NE(nullptr, category);
        EXPECT_EQ(c.category, *category);
        EXPECT_EQ(S_OK, face->IsCategory(category));
        const GUID copy = c.category;
        EXPECT_EQ(S_OK, face->IsCategory(&copy));
        EXPECT_EQ(S_FALSE, face->IsCategory(&c.other));
        EXPECT_EQ(S_FALSE, face->IsCategory(nullptr));
        BSTR name = nullptr;
        EXPECT_EQ(S_OK, face->GetName(&name));
        EXPECT_STREQ(c.name, name);
        SysFreeString(name);
    }

    ComRef<ICalculationClass> calcClass;
    ASSERT_EQ(S_OK, calcObject->QueryInterface(IID_ICalculationClass, calcClass.OutVoid()));
    IAutoKVTString* text = nullptr;
    EXPECT_EQ(S_OK, calcClass->GetTitle(&text));
    EXPECT_EQ(L"Norvex", TextOf(text));
    EXPECT_EQ(S_OK, calcClass->GetDescription(&text));
    EXPECT_EQ(L"Analysis of Peaks", TextOf(text));
    LONG flags = -1;
    EXPECT_EQ(S_OK, calcClass->GetFlags(&flags));
    EXPECT_EQ(0, flags);
    IUnknown* none = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(E_FAIL, calcClass->CreateCalculation(MakeChannelReference(kCalcChannel, kRefKindChannel),
                                                   nullptr, &none));
    EXPECT_EQ(nullptr, none);

    // The settings class makes settings that name it as their class.
    ComRef<IGenericClassObject> settingsClass;
    ASSERT_EQ(S_OK, settingsObject->QueryInterface(IID_IGenericClassObject, settingsClass.OutVoid()));
    ComRef<IPersistObject> settings;
    ASSERT_EQ(S_OK, settingsClass->CreateInstance(nullptr, IID_IPersistObject, settings.OutVoid()));
    long classId = 0;
    EXPECT_EQ(S_OK, settings->GetClassId(&classId));
    EXPECT_EQ(settingsId, static_cast<unsigned long>(classId));
    void* refused = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, settingsClass->CreateInstance(nullptr, IID_ICalculationClass, &refused));
    EXPECT_EQ(nullptr, refused);

    // A calculation made for a channel answers its host part's ICalculation, of this class.
    ASSERT_EQ(S_OK, run.Install(NewSettings(kHeight, 1.0f, -1.0f)));
    ComRef<ICalculation> calculation;
    ASSERT_EQ(S_OK, run.Site()->Calculation()->QueryInterface(IID_ICalculation, calculation.OutVoid()));
    unsigned long typeId = 0;
    EXPECT_EQ(S_OK, calculation->GetTypeId(&typeId));
    EXPECT_EQ(calcId, typeId);
    LONG calcFlags = 0;
    EXPECT_EQ(S_OK, run.Calc()->GetFlags(&calcFlags));
    EXPECT_EQ(0x10000000, calcFlags);
}

// An IPersistObject as another maker builds one: a table of functions with nothing in front of
// it (where this compiler keeps an object's run-time type), so that a cast by run-time type
// would read what is not there.
struct ForeignPersist
{
    struct Table
    {
        HRESULT(STDMETHODCALLTYPE* queryInterface)(ForeignPersist*, REFIID, void**);
        ULONG(STDMETHODCALLTYPE* addRef)(ForeignPersist*);
        ULONG(STDMETHODCALLTYPE* release)(ForeignPersist*);
        HRESULT(STDMETHODCALLTYPE* load)(ForeignPersist*, IBinInStream*);
        HRESULT(STDMETHODCALLTYPE* save)(ForeignPersist*, IBinOutStream*);
        HRESULT(STDMETHODCALLTYPE* getClassId)(ForeignPersist*, long*);
    };
    struct Block
    {
        const void* before[2]; // no offset, no type information
        Table table;
    };

    static HRESULT STDMETHODCALLTYPE QueryInterface(ForeignPersist* self, REFIID iid, void** object)
    {
        ++self->queries;
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid != IID_IUnknown && iid != IID_IPersistObject)
            return E_NOINTERFACE;
        *object = self;
        ++self->refs;
        return S_OK;
    }
    static ULONG STDMETHODCALLTYPE AddRef(ForeignPersist* self) { return ++self->refs; }
    static ULONG STDMETHODCALLTYPE Release(ForeignPersist* self) { return --self->refs; }
    static HRESULT STDMETHODCALLTYPE Load(ForeignPersist*, IBinInStream*) { return E_NOTIMPL; }
    static HRESULT STDMETHODCALLTYPE Save(ForeignPersist*, IBinOutStream*) { return E_NOTIMPL; }
    static HRESULT STDMETHODCALLTYPE GetClassId(ForeignPersist*, long* id)
    {
        *id = static_cast<long>(SettingsCOM::GetSettingsClassId());
        return S_OK;
    }
    static const Block kBlock;

    IPersistObject* Face() { return reinterpret_cast<IPersistObject*>(this); }

    const Table* table = &kBlock.table;
    ULONG refs = 1;
    int queries = 0;
};
const ForeignPersist::Block ForeignPersist::kBlock = {
    {nullptr, nullptr},
    {&ForeignPersist::QueryInterface, &ForeignPersist::AddRef, &ForeignPersist::Release,
     &ForeignPersist::Load, &ForeignPersist::Save, &ForeignPersist::GetClassId}};

TEST(ChannelCalculation, SettingsThatTheModuleDidNotMakeGiveTheDefaultsUnreadAndEndAPendingUpdate)
{
    CalcOnHost run;
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    ASSERT_EQ(S_OK, run.Install(NewSettings(kHeight, 0.2f, -0.1f, 3)));
    ComRef<IChannelCalc> calc = run.Calc();
    ASSERT_TRUE(calc);

    // The dialog asked for an automatic scaling and began its update.
    auto* child = NX::Doc::DrevikDataChildData::GetOrCreate(run.file.Get());
    ASSERT_NE(nullptr, child);
    ASSERT_EQ(S_OK, run.RunOnHost::host->BeginUpdate());
    child->mFlags |= NX::Doc::DrevikDataChildData::kAutoScalePending;

    ForeignPersist foreign;
    EXPECT_EQ(S_OK, calc->SetSettings(foreign.Face()));
    // Asked through its interfaces only, and every reference it gave given back.
    EXPECT_GT(foreign.queries, 0);
    EXPECT_EQ(1u, foreign.refs);
    // The update is over and nothing is pending.
    EXPECT_EQ(0, run.RunOnHost::host->UpdateDepth());
    EXPECT_EQ(0, child->mFlags & NX::Doc::DrevikDataChildData::kAutoScalePending);
    // The calculation took the defaults, on its own channel.
    const SettingsCOM defaults;
    ComRef<IPersistObject> kept;
    ASSERT_EQ(S_OK, calc->GetSettings(kept.Out()));
    const SettingsCOM* fields = static_cast<const SettingsCOM*>(kept.Get());
    EXPECT_EQ(defaults.mParam, fields->mParam);
    EXPECT_EQ(defaults.mTop, fields->mTop);
    EXPECT_EQ(defaults.mBottom, fields->mBottom);
    EXPECT_EQ(defaults.mDecimals, fields->mDecimals);
    EXPECT_EQ(kCalcChannel, fields->mChannel);

    // Its own settings are still taken; none at all mean the defaults too.
    EXPECT_EQ(S_OK, calc->SetSettings(NewSettings(kHeight, 0.5f, 0.0f).Get()));
    ASSERT_EQ(S_OK, calc->GetSettings(kept.Out()));
    EXPECT_EQ(0.5f, static_cast<const SettingsCOM*>(kept.Get())->mTop);
    EXPECT_EQ(S_OK, calc->SetSettings(nullptr));
    ASSERT_EQ(S_OK, calc->GetSettings(kept.Out()));
    EXPECT_EQ(defaults.mParam, static_cast<const SettingsCOM*>(kept.Get())->mParam);
}

TEST(ChannelCalculation, ScalesReachTheHostsOutputDescription)
{
    CalcOnHost run;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* label;
        float top, bottom;
        // What the scale is taken over once equal ends are spread and ends are clamped.
        float usedTop, usedBottom;
    } cases[] = {
        {"top 1, bottom -1", 1.0f, -1.0f, 1.0f, -1.0f},    {"top 1, bottom 0", 1.0f, 0.0f, 1.0f, 0.0f},
        {"equal", 1.0f, 1.0f, 1.0f + 1e-5f, 1.0f - 1e-5f}, {"top 1e30", 1e30f, -1.0f, 1e24f, -1.0f},
        {"top not a number", nan, -1.0f, 1e24f, -1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const int readsBefore = run.file->CalcReadsBegun();
        ASSERT_EQ(S_OK, run.Install(NewSettings(kHeight, c.top, c.bottom, 3)));
        const HostCalcOutputDescription& d = run.Description();
        const float range = c.usedTop - c.usedBottom;
        // Ends a hair apart put the float rounding of the scale far out in counts; the
        // values still read back exactly.
        const double countTolerance = c.top == c.bottom ? 100.0 : 0.01;
        EXPECT_EQ(static_cast<double>(static_cast<float>(range / 64000.0f)), d.scale);
        EXPECT_DOUBLE_EQ(32000.0 + static_cast<double>(c.usedBottom) * 64000.0 / range, d.offset);
        // Bottom shows as -32000, top as +32000.
        EXPECT_NEAR(-32000.0, c.usedBottom / d.scale - d.offset, countTolerance);
        EXPECT_NEAR(32000.0, c.usedTop / d.scale - d.offset, countTolerance);
        EXPECT_EQ(std::numeric_limits<float>::infinity(), d.largest);
        EXPECT_EQ(-std::numeric_limits<float>::infinity(), d.smallest);
        EXPECT_EQ(3, d.decimals);
        EXPECT_EQ(7, d.prefixCode); // the height of a channel in mV
        EXPECT_EQ(L"V", run.Site()->Output()->Units());
        EXPECT_EQ(readsBefore + 1, run.file->CalcReadsBegun());

        // The host maps a value v to the count (v + b) x a.
        Host::ChannelCalcPart* part = run.Part();
        ASSERT_NE(nullptr, part);
        EXPECT_DOUBLE_EQ(1.0 / d.scale, part->Pair()[0]);
        EXPECT_DOUBLE_EQ(-(d.offset * d.scale), part->Pair()[1]);
        EXPECT_EQ(0x40000000u, part->FormulaFlags());
        EXPECT_EQ(0x40000000u, run.Site()->AttachFlags());
        ASSERT_EQ(1u, part->Sources().size());
        EXPECT_EQ(run.ObjectId(NX::Doc::Id::kCalculationObject), part->Sources()[0].index);
        EXPECT_EQ(0x80001004u, part->Sources()[0].kind);
        EXPECT_EQ(0x40000000u, part->Sources()[0].flags);
        EXPECT_EQ(0u, part->Expression().rfind(L"nxselector( ", 0));
    }

    // The line keeps what was asked for, not the spread ends.
    ASSERT_EQ(S_OK, run.Install(NewSettings(kHeight, 1.0f, 1.0f)));
    ComRef<IPersistObject> kept;
    ASSERT_EQ(S_OK, run.Calc()->GetSettings(kept.Out()));
    EXPECT_EQ(L"1\t5\t1\t1\t4\t1\t1\t777\n", static_cast<SettingsCOM*>(kept.Get())->FormatLine().ToWString());

    // Ends that both clamp onto one bound leave no range: the scale stays finite.
    ASSERT_EQ(S_OK, run.Install(NewSettings(kHeight, nan, nan)));
    EXPECT_TRUE(std::isfinite(run.Description().scale));
    EXPECT_GT(run.Description().scale, 0.0);
    EXPECT_TRUE(std::isfinite(run.Description().offset));
}

TEST(ChannelCalculation, TitlesNameTheParameterAndTheSourceChannel)
{
    const struct
    {
        const char* label;
        const wchar_t* sourceTitle;
        int32_t type;
        int32_t param;
        const wchar_t* title;
    } cases[] = {
        {"with a channel title", L"Vm", NX::Doc::kGeneralUnstimulated, kHeight, L"Norvex, Height of Vm"},
        {"without a channel title", L"", NX::Doc::kGeneralUnstimulated, kHeight, L"Norvex, Height"},
        {"named by the type", L"Vm", NX::Doc::kActionPotential, kHeight, L"Norvex, APA of Vm"},
        {"not in the type", L"Vm", NX::Doc::kPopulationSpike, kHeight, L"Norvex, ? of Vm"},
        {"outside the table", L"Vm", NX::Doc::kGeneralUnstimulated, 99, L"Norvex, ? of Vm"},
        {"below the table", L"Vm", NX::Doc::kGeneralUnstimulated, -1, L"Norvex, ? of Vm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CalcOnHost run(c.sourceTitle);
        run.SetType(c.type);
        ASSERT_EQ(S_OK, run.Install(NewSettings(c.param, 1.0f, -1.0f)));
        EXPECT_EQ(c.title, run.Title());
        if (c.param < 0 || c.param > 58) {
            // An id outside the table reaches no unit, and stays as it was read.
            EXPECT_EQ(L"", run.Site()->Output()->Units());
            EXPECT_EQ(1, run.Description().prefixCode);
            ComRef<IPersistObject> kept;
            ASSERT_EQ(S_OK, run.Calc()->GetSettings(kept.Out()));
            EXPECT_EQ(c.param, static_cast<SettingsCOM*>(kept.Get())->mParam);
        }
    }

    // A data file without analysis settings: "?", no channel title, no unit, the expression
    // "99" and no sources.
    InstallHostCalculationsOnce();
    auto file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(ApWithCalcChannel(L"Vm")));
    ComRef<Host::DataDocument> bare = Host::CreateDataDocument(TheFramework(), file);
    CalcChannel calc{bare.Get()};
    ASSERT_EQ(S_OK, calc.Install(NewSettings(kHeight, 1.0f, -1.0f)));
    EXPECT_EQ(L"Norvex, ?", calc.Title());
    EXPECT_EQ(1, calc.Description().prefixCode);
    EXPECT_EQ(L"", calc.Site()->Output()->Units());
    EXPECT_EQ(L"99", calc.Part()->Expression());
    EXPECT_TRUE(calc.Part()->Sources().empty());
}

TEST(ChannelCalculation, ChannelReadsTheRunnersValueAtEachEvent)
{
    CalcOnHost run;
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    const auto [top, bottom] = run.ScaleAround(kHeight);
    ASSERT_EQ(S_OK, run.Install(NewSettings(kHeight, top, bottom)));
    run.ExpectChannelShowsRunnerValues(kHeight, static_cast<double>(top) - bottom);

    // The source channel cannot carry the calculation; the others can.
    EXPECT_FALSE(NX::ChanCalc::IsChannelFree(static_cast<IHostDocument*>(run.RunOnHost::host.Get()), 0));
    EXPECT_TRUE(
        NX::ChanCalc::IsChannelFree(static_cast<IHostDocument*>(run.RunOnHost::host.Get()), kCalcChannel));
    EXPECT_TRUE(NX::ChanCalc::IsChannelFree(nullptr, 0));

    // While it computes, the channel list answers the calculation for the channel.
    ComRef<IUnknown> channel;
    ASSERT_EQ(S_OK, run.file->GetChannel(MakeChannelReference(kCalcChannel, kRefKindChannel), channel.Out()));
    ComRef<IChannelCalc> same;
    ASSERT_EQ(S_OK, channel->QueryInterface(IID_IChannelCalc, same.OutVoid()));
    EXPECT_EQ(run.Calc().Get(), same.Get());
}

TEST(ChannelCalculation, PendingAutomaticScalingClosesItsUpdateBracket)
{
    // Whatever the host's flag says by the time the settings arrive, a pending scaling ends
    // the update it began.
    for (bool flag : {true, false}) {
        SCOPED_TRACE(flag ? "flag set" : "flag clear");
        CalcOnHost run;
        auto* child = NX::Doc::DrevikDataChildData::GetOrCreate(run.file.Get());
        ASSERT_NE(nullptr, child);
        run.RunOnHost::host->SetFlag(flag);
        ASSERT_EQ(S_OK, run.RunOnHost::host->BeginUpdate());
        child->mFlags |= NX::Doc::DrevikDataChildData::kAutoScalePending;
        ASSERT_EQ(S_OK, run.Install(NewSettings(kHeight, 1.0f, -1.0f)));
        EXPECT_EQ(0, run.RunOnHost::host->UpdateDepth());
        EXPECT_EQ(1, run.RunOnHost::host->UpdatesBegun());
        EXPECT_EQ(0, child->mFlags & NX::Doc::DrevikDataChildData::kAutoScalePending);

        // Nothing pending: an update of someone else's stays open.
        ASSERT_EQ(S_OK, run.RunOnHost::host->BeginUpdate());
        ASSERT_EQ(S_OK, run.Install(NewSettings(kHeight, 1.0f, -1.0f)));
        EXPECT_EQ(1, run.RunOnHost::host->UpdateDepth());
        EXPECT_EQ(S_OK, run.RunOnHost::host->EndUpdate(0));
    }
}

TEST(ChannelCalculation, AnalysisTypeChangeRefreshesOrTurnsTheChannelOff)
{
    // The document's own code runs each step: Analyze through the host's command path, the
    // host's channel-cleared event.
    CalcOnHost run;
    ComRef<IHUXCommandHandler> commands;
    ASSERT_EQ(S_OK, run.document->QueryInterface(IID_IHUXCommandHandler, commands.OutVoid()));
    ASSERT_EQ(S_OK, commands->ExecuteCommand(GetNXDocCommandId9()));
    ASSERT_GT(run.Runner().GetEventCount(), 1u);
    // Wide enough for the heights of both types' runs.
    auto [top, bottom] = run.ScaleAround(kHeight);
    top += std::fabs(top);
    bottom -= std::fabs(bottom);
    ASSERT_EQ(S_OK, run.Install(NewSettings(kHeight, top, bottom)));
    Host::ChannelCalcPart* part = run.Part();
    ASSERT_NE(nullptr, part);
    const int refreshes = part->Refreshes();
    const int outputs = run.Site()->OutputsMade();
    const int channelRefreshes = run.RunOnHost::host->ChannelRefreshes();

    // A type that measures the parameter as well: the calculation takes its settings again,
    // and the channel shows the new run's values.
    run.SetType(NX::Doc::kGeneralUnstimulated);
    ASSERT_EQ(S_OK, commands->ExecuteCommand(GetNXDocCommandId9()));
    EXPECT_GT(part->Refreshes(), refreshes);
    EXPECT_GT(run.Site()->OutputsMade(), outputs); // begun again after its settings
    EXPECT_GT(run.RunOnHost::host->ChannelRefreshes(), channelRefreshes);
    EXPECT_TRUE(RunOnHost::Boxes().Boxes().empty());
    run.ExpectChannelShowsRunnerValues(kHeight, static_cast<double>(top) - bottom);

    // A type without it: the host is told to turn the channel's calculation off, and the
    // user why.
    run.DocSite().ClearKeptMessages();
    const int refreshesBeforeOff = run.RunOnHost::host->ChannelRefreshes();
    run.SetType(NX::Doc::kPopulationSpike);
    ASSERT_EQ(-1, NX::Doc::ParamTable::Shared().FindRow(NX::Doc::kPopulationSpike, kHeight));
    run.Fire(GetHostDocEventId20(), {0});
    const unsigned long commandId =
        TypeIdClass<&kHostChannelCommandGUID, kChannelCalcOffCommand>::GetTypeId();
    std::vector<LONG> turnedOff;
    for (const ComRef<IMessage>& message : run.DocSite().KeptMessages()) {
        unsigned long id = 0;
        message->GetMessageId(&id);
        ComRef<IHostChannelCommand> command;
        if (id == commandId &&
            SUCCEEDED(message->QueryInterface(IID_IHostChannelCommand, command.OutVoid()))) {
            LONG channel = -1;
            command->GetChannel(&channel);
            turnedOff.push_back(channel);
        }
    }
    // Turned off once: the refresh after the cleared results finds nothing left.
    EXPECT_EQ(std::vector<LONG>{kCalcChannel}, turnedOff);
    EXPECT_EQ(1, run.DocSite().ChannelsTurnedOff());
    EXPECT_EQ(nullptr, run.file->FindChannelCalculation(kCalcChannel));
    EXPECT_EQ(0.0f, run.Read(0, 0)); // the recorded zeros again
    EXPECT_GT(run.RunOnHost::host->ChannelRefreshes(), refreshesBeforeOff);
    ASSERT_EQ(1u, RunOnHost::Boxes().Boxes().size());
    const Host::MessageBoxAnswerer::Box& box = RunOnHost::Boxes().Boxes()[0];
    EXPECT_EQ(L"One or more channel calculations are not available in the new analysis type and have been "
              L"turned off.",
              box.text);
    EXPECT_EQ(L"Norvex", box.caption);
    EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION), box.style & MB_ICONMASK);
}

} // namespace ChanCalcChain

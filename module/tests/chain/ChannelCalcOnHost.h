// The "Norvex" channel calculation on the stand-in host: the recording with a channel that
// carries it, settings made by the module's settings class, and the calculation put on the
// channel as the host puts it there. Shared by the calculation's and its dialog's tests.
#pragma once

#include "document/ChanCalcSettings.h"
#include "engine/MsTicks.h"
#include "host/chancalc/ChannelCalcPart.h"
#include "host/chancalc/HostCalculation.h"
#include "host/docview/DocumentSites.h"
#include "module/tests/chain/RunOnHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace ChanCalcChain {

using ChainTests::RunOnHost;
using NX::ChanCalc::SettingsCOM;

inline constexpr int32_t kHeight = 5; // "Height", "APA" in the action-potential types
inline constexpr LONG kCalcChannel = 1;

inline void InstallHostCalculationsOnce()
{
    static const bool installed = [] {
        Host::Framework& framework = ModuleTests::Loaded().host->GetFramework();
        EXPECT_EQ(S_OK, Host::InstallChannelCalcPart(framework));
        EXPECT_EQ(S_OK, Host::InstallChannelCommands(framework));
        return true;
    }();
    (void)installed;
}

// The "ap" recording, its channel titled as given, and a second channel "Calc" of zeros on
// which the calculation is put.
inline Host::Recording ApWithCalcChannel(const std::wstring& sourceTitle)
{
    Host::Recording r = ChainTests::SyntheticNamed(L"ap");
    r.channels[0].title = sourceTitle;
    r.channels.push_back({L"Calc", Host::SplitUnit(L"V")});
    for (Host::RecordPtr& record : r.records)
        record->samples.emplace_back(static_cast<size_t>(record->LengthTicks()), 0.0f);
    return r;
}

inline Host::Framework& TheFramework()
{
    return ModuleTests::Loaded().host->GetFramework();
}

inline std::wstring TextOf(IAutoKVTString* text)
{
    KVT::String held(text);
    if (text)
        text->Release();
    return held.ToWString();
}

// Settings made by the module's registered settings class.
inline ComRef<IPersistObject> NewSettings(int32_t param, float top, float bottom, int32_t decimals = 4)
{
    ComRef<IGenericClassObject> settingsClass;
    const ComRef<IUnknown> found = TheFramework().Objects().Find(SettingsCOM::GetSettingsClassId());
    EXPECT_TRUE(found);
    if (found)
        found->QueryInterface(IID_IGenericClassObject, settingsClass.OutVoid());
    ComRef<IPersistObject> settings;
    EXPECT_EQ(S_OK, settingsClass->CreateInstance(nullptr, IID_IPersistObject, settings.OutVoid()));
    auto* fields = static_cast<SettingsCOM*>(settings.Get());
    fields->mParam = param;
    fields->mTop = top;
    fields->mBottom = bottom;
    fields->mDecimals = decimals;
    return settings;
}

// A calculation put on a data document's channel as the host puts it there.
struct CalcChannel
{
    Host::DataDocument* target;

    HRESULT Install(const ComRef<IPersistObject>& settings)
    {
        return Host::InstallModuleCalculation(TheFramework(), *target, kCalcChannel, SettingsCOM::GetTypeId(),
                                              settings.Get());
    }
    Host::HostCalculation* Site() const { return target->File().FindChannelCalculation(kCalcChannel); }
    ComRef<IChannelCalc> Calc() const
    {
        ComRef<IChannelCalc> calc;
        if (Host::HostCalculation* site = Site())
            site->Calculation()->QueryInterface(IID_IChannelCalc, calc.OutVoid());
        return calc;
    }
    Host::ChannelCalcPart* Part() const
    {
        ComRef<IHostChannelCalcPart> part;
        if (Host::HostCalculation* site = Site())
            site->Calculation()->QueryInterface(IID_IHostChannelCalcPart, part.OutVoid());
        return static_cast<Host::ChannelCalcPart*>(part.Get());
    }
    std::wstring Title() const
    {
        IAutoKVTString* title = nullptr;
        EXPECT_EQ(S_OK, Calc()->GetTitle(0, &title));
        return TextOf(title);
    }
    const HostCalcOutputDescription& Description() const { return Site()->Output()->Description(); }
    // The channel's sample at a tick, as the host reads the channel.
    float Read(LONG record, LONG tick) const
    {
        ComRef<IEnumFloatEx> reader;
        EXPECT_EQ(S_OK, target->File().OpenSampleReader(kReadChannel, kCalcChannel,
                                                        MakeHostPosition(record, tick), 1, 0, reader.Out()));
        float value = std::numeric_limits<float>::quiet_NaN();
        LONG read = 0;
        if (reader)
            reader->Read(1, &value, &read);
        EXPECT_EQ(1, read);
        return value;
    }
};

struct CalcOnHost : RunOnHost, CalcChannel
{
    explicit CalcOnHost(const std::wstring& sourceTitle = L"Vm")
        : RunOnHost(ApWithCalcChannel(sourceTitle)), CalcChannel{nullptr}
    {
        InstallHostCalculationsOnce();
        target = RunOnHost::host.Get();
        SetActionPotentials();
    }
    Host::DocumentSite& DocSite() { return *Host::DocumentSite::Of(document.Get()); }
    // The runner's values of a parameter, event by event, in SI units as channels hold them.
    std::vector<double> RunnerValues(int32_t param)
    {
        std::vector<double> values;
        for (uint64_t n = 0; n < Runner().GetEventCount(); ++n)
            values.push_back(static_cast<double>(Runner().GetEvent(n).mEvent.GetValue(param)));
        return values;
    }
    // Every event's value reads on the calculated channel at the event's tick, to the
    // resolution of the scale.
    void ExpectChannelShowsRunnerValues(int32_t param, double range)
    {
        const std::vector<double> expected = RunnerValues(param);
        ASSERT_GT(expected.size(), 1u);
        for (size_t n = 0; n < expected.size(); ++n) {
            SCOPED_TRACE(testing::Message() << "event " << n);
            const NX::Doc::StoredEvent& stored = Runner().GetEvent(n);
            const int32_t tick =
                NX::Enum::RoundHalfUp(static_cast<double>(stored.mEvent.mTickFraction) + stored.mEvent.mTick);
            EXPECT_NEAR(expected[n], Read(stored.mRecord, tick), range / 64000.0);
        }
    }
    // A scale around the runner's values of the parameter: {top, bottom}.
    std::pair<float, float> ScaleAround(int32_t param)
    {
        const std::vector<double> values = RunnerValues(param);
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        const double margin = (*high - *low) * 0.25 + 1e-3;
        return {static_cast<float>(*high + margin), static_cast<float>(*low - margin)};
    }
};

} // namespace ChanCalcChain

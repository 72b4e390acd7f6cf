// The check that a batch run makes of the settings before it analyses: it covers every setting
// that the analysis type's expressions read (found here by changing each setting and watching
// the written expressions), and a value stored in the document's stream is refused exactly as
// the same value given by number is refused.
#include "document/ExpressionBuilder.h"
#include "document/INXBatchJob.h"
#include "document/NXDoc.h"
#include "document/NXSettingIO.h"
#include "document/NXSetting_VYDetSet.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"
#include "document/tests/OpenedDocument.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICustomDocument.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <limits>
#include <locale>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace Id = NX::Doc::Id;
using NX::Doc::NXSetting;

// Every setting of the global group and of the current channel's group.
std::vector<NXSetting*> AllSettings(const NX::Doc::SettingsCollection& settings)
{
    std::vector<NXSetting*> all;
    for (NXSetting* s : settings.GetGlobal())
        all.push_back(s);
    if (const NX::Doc::Settings1* group = settings.FindChannel(settings.GetCurrentChannel()))
        for (NXSetting* s : *group)
            all.push_back(s);
    return all;
}

std::wstring Number(double value)
{
    std::wostringstream out;
    out.imbue(std::locale::classic());
    out.precision(17);
    out << value;
    return out.str();
}

// A valid value other than the setting's own, as text; empty when the kind has none here.
std::wstring OtherValue(const NXSetting& s)
{
    if (const auto* i = dynamic_cast<const NX::Doc::TSettingInt*>(&s)) {
        const int step = s.mKind == NX::Doc::kKindInt10 ? 10 : 1;
        return std::to_wstring(i->mValue + step <= i->mMax ? i->mValue + step : i->mValue - step);
    }
    if (const auto* l = dynamic_cast<const NX::Doc::TSettingLong*>(&s))
        return std::to_wstring(l->mValue < l->mMax ? l->mValue + 1 : l->mValue - 1);
    if (const auto* d = dynamic_cast<const NX::Doc::TSettingDouble*>(&s))
        return Number(d->mValue + 1.0 <= d->mMax ? d->mValue + 1.0 : d->mValue - 1.0);
    if (s.mKind == NX::Doc::kKindBool)
        return s.GetText(true).ToWString() == L"t" ? L"f" : L"t";
    return {};
}

// A value of the setting's kind that its check refuses, as text; empty when none exists.
std::wstring OutOfRange(const NXSetting& s, int32_t channels)
{
    constexpr double kMaxDouble = std::numeric_limits<double>::max();
    // Values the setting itself takes, but no analysis of this recording can use.
    if (s.mId == Id::kAnalysisType)
        return L"6";
    if (s.mId == Id::kSourceChannel)
        return std::to_wstring(channels);
    if (s.mKind == NX::Doc::kKindDetectionSet)
        return L"no detection set";
    if (const auto* i = dynamic_cast<const NX::Doc::TSettingInt*>(&s))
        return s.mKind == NX::Doc::kKindInt10 ? std::to_wstring(i->mMin + 5) : std::to_wstring(i->mMax + 1);
    if (const auto* l = dynamic_cast<const NX::Doc::TSettingLong*>(&s))
        return l->mMax < std::numeric_limits<long>::max() ? std::to_wstring(l->mMax + 1)
                                                          : std::to_wstring(l->mMin - 1);
    if (const auto* d = dynamic_cast<const NX::Doc::TSettingDouble*>(&s)) {
        // Stored with six significant digits: well beyond the end.
        if (d->mMax < kMaxDouble)
            return Number(d->mMax * 2.0 + 1.0);
        if (d->mMin > -kMaxDouble)
            return Number(d->mMin - 1.0);
    }
    return {};
}

// Everything that the builder writes for the settings: the detector, and the calculation
// chain around it.
std::wstring Expressions(const NX::Doc::SettingsCollection& settings)
{
    KVT::String detector;
    NX::ExpressionBuilder builder(settings, nullptr, detector, NX::ExpressionBuilder::kBuildDetector);
    KVT::String chain = detector;
    if (settings.GetAnalysisType() == NX::Doc::kEvokedResponse)
        builder.BuildStimulusDetector(chain);
    builder.BuildCalculation(chain);
    return detector.ToWString() + L" | " + chain.ToWString();
}

class SettingsCheck : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(opened.IsOpen());
        ASSERT_EQ(S_OK, opened.document->QueryInterface(NX::Doc::IID_INXBatchJob, job.OutVoid()));
        ASSERT_EQ(S_OK, Set(Id::kSourceChannel, L"0").hr);
    }

    NX::Doc::NXDoc& Doc() { return opened.Doc(); }
    NX::Doc::SettingsCollection& Settings() { return Doc().GetSettings(); }

    struct Answer
    {
        HRESULT hr;
        LONG id;
        std::wstring caption;
        std::wstring text;
    };
    static std::wstring Take(BSTR& text)
    {
        std::wstring value = text ? text : L"";
        SysFreeString(text);
        text = nullptr;
        return value;
    }
    Answer Set(LONG id, const std::wstring& value)
    {
        BSTR text = SysAllocString(value.c_str());
        BSTR caption = nullptr, message = nullptr;
        const HRESULT hr = job->SetSetting(id, text, &caption, &message);
        SysFreeString(text);
        return {hr, id, Take(caption), Take(message)};
    }
    Answer Check()
    {
        LONG id = 0;
        BSTR caption = nullptr, message = nullptr;
        const HRESULT hr = job->CheckSettings(&id, &caption, &message);
        return {hr, id, Take(caption), Take(message)};
    }

    // The settings with the value stored in the document's stream and read back, as a data
    // file that the host reopens hands them over.
    void StoreAndReload(int32_t id, const std::wstring& stored, HRESULT loaded = S_OK)
    {
        NXSetting* setting = Settings().Find(id);
        ASSERT_NE(nullptr, setting) << id;
        const KVT::String kept = setting->GetText(true);
        setting->FromText(KVT::String(stored.c_str()), true);
        // The module never stores a source channel without its group (a load refuses that as a
        // damaged channel number): the group comes with it, as the settings dialog adds it.
        if (id == Id::kSourceChannel)
            Settings().AddChannel(Settings().GetCurrentChannel(), -1, nullptr);
        ComRef<IStream> stream;
        ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()));
        ASSERT_EQ(S_OK, Doc().GetPersist().Save(stream.Get(), FALSE));
        Settings().Find(id)->FromText(kept, true);
        ASSERT_EQ(S_OK, stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr));
        ASSERT_EQ(loaded, Doc().GetPersist().Load(stream.Get()));
        if (loaded != S_OK)
            return;
        ComRef<ICustomDocument2> attached;
        ASSERT_EQ(S_OK, opened.document->QueryInterface(IID_ICustomDocument2, attached.OutVoid()));
        ASSERT_EQ(S_OK, attached->Attached());
    }

    // The settings that the type's expressions read, over every stimulus method and switch.
    std::set<int32_t> ReadBy(int32_t type)
    {
        std::set<int32_t> read;
        NX::Doc::SettingsCollection s(Settings());
        s.FindAs<NX::Doc::TSettingInt>(Id::kAnalysisType)->mValue = type;
        // With a region, so that the expressions read it.
        s.SetBool(Id::kNoAnalysis, false);
        for (const int method : {2, 3, 4, 5})
            for (const bool search : {false, true})
                for (const bool filter : {false, true}) {
                    s.FindAs<NX::Doc::TSettingInt>(Id::kStimulusMethod)->mValue = method;
                    s.SetBool(Id::kPeakSearchByHeight, search);
                    s.SetBool(Id::kWidthFilter, filter);
                    const std::wstring before = Expressions(s);
                    for (NXSetting* setting : AllSettings(s)) {
                        if (setting->mId == Id::kAnalysisType)
                            continue;
                        const KVT::String kept = setting->GetText(true);
                        if (auto* set = dynamic_cast<NX::Doc::NXSetting_VYDetSet*>(setting)) {
                            // Without its object the extension writes no detector.
                            ComRef<IVYDetectionSettings> object = set->mDetectionSet;
                            set->mDetectionSet.Reset();
                            if (Expressions(s) != before)
                                read.insert(setting->mId);
                            set->mDetectionSet = object;
                            continue;
                        }
                        const std::wstring other = OtherValue(*setting);
                        if (other.empty())
                            continue;
                        setting->FromText(KVT::String(other.c_str()), true);
                        if (Expressions(s) != before)
                            read.insert(setting->mId);
                        setting->FromText(kept, true);
                    }
                }
        return read;
    }

    DocumentTests::OpenedDocument opened{true};
    ComRef<NX::Doc::INXBatchJob> job;
};

TEST_F(SettingsCheck, EverySettingThatATypeReadsIsCheckedForIt)
{
    for (int32_t type = 0; type < NX::Doc::kAnalysisTypeCount; ++type) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        const std::set<int32_t> read = ReadBy(type);
        // The detector's own settings at least.
        EXPECT_TRUE(read.count(Id::kSourceChannel));
        for (int32_t id : read)
            EXPECT_TRUE(Settings().Find(id)->AppliesTo(type)) << "setting " << id;
    }
    // What the catalogue once left out: the Action Potential height and chain, the
    // Population Spike window and slope times, the chain of General and Synaptic.
    const std::map<int32_t, std::vector<int32_t>> once = {
        {NX::Doc::kActionPotential, {Id::kMinPeakHeight, Id::kBaselineMode, Id::kMidPlateauPercent}},
        {NX::Doc::kPopulationSpike,
         {Id::kDetectionStart, Id::kDetectionEnd, Id::kSlopeStart, Id::kValueTime}},
        {NX::Doc::kSynaptic, {Id::kRiseStartPercent, Id::kTriangulationStart, Id::kMaxNegSlopeSmooth}},
    };
    for (const auto& [type, ids] : once) {
        const std::set<int32_t> read = ReadBy(type);
        for (int32_t id : ids)
            EXPECT_TRUE(read.count(id)) << "type " << type << " setting " << id;
    }
}

TEST_F(SettingsCheck, AStoredValueIsRefusedAsTheSameValueGivenByNumber)
{
    const int32_t channels = 4; // the stand-in document's recording
    size_t refused = 0;
    for (int32_t type = 0; type < NX::Doc::kAnalysisTypeCount; ++type) {
        ASSERT_EQ(S_OK, Set(Id::kAnalysisType, std::to_wstring(type)).hr);
        ASSERT_EQ(S_OK, Check().hr) << "type " << type;
        for (int32_t id : ReadBy(type)) {
            const std::wstring bad = OutOfRange(*Settings().Find(id), channels);
            if (bad.empty())
                continue;
            SCOPED_TRACE(testing::Message()
                         << "type " << type << ": " << id << "=" << testing::PrintToString(bad));
            // Given by number: refused, and the value stays.
            const std::wstring before = Settings().Find(id)->GetText(true).ToWString();
            const Answer given = Set(id, bad);
            EXPECT_EQ(E_INVALIDARG, given.hr);
            EXPECT_EQ(before, Settings().Find(id)->GetText(true).ToWString());
            EXPECT_FALSE(given.caption.empty());

            // A detection text the extension does not read is a value of another kind: the load
            // itself refuses it (with the same words, which the host's tests hold), and the
            // settings keep what they had.
            if (id == Id::kDetectionSet) {
                StoreAndReload(id, bad, E_FAIL);
                EXPECT_EQ(before, Settings().Find(id)->GetText(true).ToWString());
                ++refused;
                continue;
            }
            StoreAndReload(id, bad);
            const Answer stored = Check();
            EXPECT_EQ(S_FALSE, stored.hr);
            EXPECT_EQ(id, stored.id);
            EXPECT_EQ(given.caption, stored.caption);
            EXPECT_EQ(given.text, stored.text);
            ++refused;

            StoreAndReload(id, before);
            ASSERT_EQ(S_OK, Check().hr);
        }
    }
    EXPECT_GT(refused, 100u);
}

} // namespace

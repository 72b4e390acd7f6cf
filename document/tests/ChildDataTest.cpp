// The analysis child data on a stand-in host data file: one object per file, its faces and
// source reference (and the bulk stage reading it), the event maps that number positions, and its
// copy for a new file.
#include "document/DrevikDataChildData.h"
#include "document/NXSettingIO.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"
#include "engine/CalcBulk.h"
#include "host/data/DataFile.h"
#include "host/data/SyntheticRecording.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using NX::Doc::DrevikDataChildData;

ComRef<Host::DataFile> NewDataFile()
{
    return ComRef<Host::DataFile>::Adopt(new Host::DataFile());
}

LONG ChildCount(Host::DataFile& file)
{
    LONG count = -1;
    file.GetChildData().GetCount(&count);
    return count;
}

// Another module's child under the same type id.
class ForeignChild : public Host::ComObject<IDrevikDataChildData>
{
public:
    HRESULT STDMETHODCALLTYPE GetTypeId(ULONG* id) override
    {
        return *id = DrevikDataChildData::GetChildTypeId(), S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(LONG, LONG, LONG, IUnknown*, IDrevikDataChildData**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OnRecordsChanged(LONG, LONG, LONG, LONG, LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnRecordsMoved(LONG, LONG, LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnChannelChanged(LONG, LONG, LONGLONG, LONG, LONG, LONG, LONG, LONG) override
    {
        return S_OK;
    }
};

TEST(AnalysisChildData, OneObjectPerDataFileFoundAgainThroughTheFile)
{
    const auto file = NewDataFile();
    const auto other = NewDataFile();
    EXPECT_EQ(nullptr, DrevikDataChildData::GetOrCreate(nullptr));
    ASSERT_EQ(0, ChildCount(*file.Get()));

    DrevikDataChildData* child = DrevikDataChildData::GetOrCreate(file.Get());
    ASSERT_NE(nullptr, child);
    EXPECT_EQ(1, ChildCount(*file.Get()));
    EXPECT_EQ(child, DrevikDataChildData::GetOrCreate(file.Get()));
    EXPECT_EQ(1, ChildCount(*file.Get()));
    DrevikDataChildData* second = DrevikDataChildData::GetOrCreate(other.Get());
    EXPECT_NE(nullptr, second);
    EXPECT_NE(child, second);

    // The list holds the one reference: a new object starts at 0 and its creator takes the first.
    EXPECT_EQ(2u, child->AddRef());
    EXPECT_EQ(1u, child->Release());

    ULONG typeId = 0;
    ASSERT_EQ(S_OK, child->GetTypeId(&typeId));
    EXPECT_EQ(DrevikDataChildData::GetChildTypeId(), typeId);
    EXPECT_NE(0u, typeId >> 16);
    EXPECT_EQ(0u, typeId & 0xFFFF);
}

TEST(AnalysisChildData, AChildOfAnotherClassUnderItsTypeIdGivesNull)
{
    const auto file = NewDataFile();
    const auto foreign = ComRef<ForeignChild>::Adopt(new ForeignChild());
    ASSERT_EQ(S_OK, file->GetChildData().AddChild(0, static_cast<IDrevikDataChildData*>(foreign.Get())));
    EXPECT_EQ(nullptr, DrevikDataChildData::GetOrCreate(file.Get()));
    EXPECT_EQ(1, ChildCount(*file.Get())); // nothing added beside it
}

TEST(AnalysisChildData, FacesAndTheSourceReference)
{
    const auto child = ComRef<DrevikDataChildData>::Adopt(new DrevikDataChildData());
    ComRef<IUnknown> unknown;
    ComRef<IDrevikDataChildData> data;
    ComRef<NX::INXSettingsChildData> settings;
    ASSERT_EQ(S_OK, child->QueryInterface(IID_IUnknown, unknown.OutVoid()));
    ASSERT_EQ(S_OK, child->QueryInterface(IID_IDrevikDataChildData, data.OutVoid()));
    ASSERT_EQ(S_OK, child->QueryInterface(NX::IID_INXSettingsChildData, settings.OutVoid()));
    EXPECT_EQ(static_cast<IUnknown*>(data.Get()), unknown.Get());
    EXPECT_EQ(static_cast<NX::INXSettingsChildData*>(child.Get()), settings.Get());
    void* none = &none;
    EXPECT_EQ(E_NOINTERFACE, child->QueryInterface(IID_IHostDataFile, &none));
    EXPECT_EQ(nullptr, none);

    LONGLONG reference = 0;
    ASSERT_EQ(S_OK, settings->GetSourceRef(&reference));
    EXPECT_EQ(static_cast<LONGLONG>(0xC000000080000000ull), reference);
    // As the document sets it before a run: the channel in the low word.
    ASSERT_EQ(S_OK, settings->SetSourceRef(NX::SourceRef{3, NX::kSourceRefFlags}.ToBits()));
    ASSERT_EQ(S_OK, settings->GetSourceRef(&reference));
    EXPECT_EQ(static_cast<LONGLONG>(0x8000000000000003ull), reference);
    EXPECT_EQ(3, child->mSourceRef.mChannel);
    EXPECT_EQ(E_POINTER, settings->GetSourceRef(nullptr));
}

TEST(AnalysisChildData, EventMapsNumberEveryPositionOfAnEvent)
{
    DrevikDataChildData child;
    child.AddRef(); // kept alive by the test, never deleted through Release
    auto key = [](int32_t record, int32_t tick) { return KVTPosition{tick, record}.ToKey(); };
    EXPECT_EQ(-1, child.FindEventNumber(key(0, 10)));
    EXPECT_EQ(0u, child.mEventMaps.GetCount());

    // Event 0 of record 1: stimulus at 100, peak at 140; event 1 of record 3: peak at 20 and
    // two population-spike ticks.
    for (int32_t tick : {100, 140})
        child.StoreEventNumber({tick, 1}, 0);
    for (int32_t tick : {20, 25, 31})
        child.StoreEventNumber({tick, 3}, 1);
    EXPECT_EQ(4u, child.mEventMaps.GetCount());
    EXPECT_EQ(nullptr, child.mEventMaps.GetAt(0));
    EXPECT_EQ(0, child.FindEventNumber(key(1, 100)));
    EXPECT_EQ(child.FindEventNumber(key(1, 100)), child.FindEventNumber(key(1, 140)));
    EXPECT_EQ(1, child.FindEventNumber(key(3, 31)));
    EXPECT_EQ(-1, child.FindEventNumber(key(1, 20)));  // another record's tick
    EXPECT_EQ(-1, child.FindEventNumber(key(0, 100))); // a record without a map
    EXPECT_EQ(-1, child.FindEventNumber(key(2, 100)));

    // The empty event's record and a negative one: nothing is read and nothing grows.
    EXPECT_EQ(-1, child.FindEventNumber(key(2147483647, 0)));
    EXPECT_EQ(-1, child.FindEventNumber(key(-1, 100)));
    EXPECT_EQ(-1, child.FindEventNumber(key(4, 0)));
    EXPECT_EQ(4u, child.mEventMaps.GetCount());

    child.ClearEventMaps();
    EXPECT_EQ(0u, child.mEventMaps.GetCount());
    EXPECT_EQ(-1, child.FindEventNumber(key(1, 140)));

    // The next analysis numbers its own events alone, in whichever maps it is given.
    for (int32_t record : {3, 1})
        child.StoreEventNumber({50, record}, 7);
    EXPECT_EQ(7, child.FindEventNumber(key(1, 50)));
    EXPECT_EQ(7, child.FindEventNumber(key(3, 50)));
    for (const auto& [record, tick] : {std::pair{1, 100}, {1, 140}, {3, 20}, {3, 31}})
        EXPECT_EQ(-1, child.FindEventNumber(key(record, tick))) << record << ' ' << tick;
}

TEST(AnalysisChildData, CloneForANewDataFileTakesTheSettingsAlone)
{
    const auto file = NewDataFile();
    const auto target = NewDataFile();
    DrevikDataChildData* child = DrevikDataChildData::GetOrCreate(file.Get());
    ASSERT_NE(nullptr, child);
    child->mFlags = DrevikDataChildData::kAutoScalePending;
    child->StoreEventNumber({5, 0}, 0);
    child->SetSourceRef(NX::SourceRef{1, NX::kSourceRefFlags}.ToBits());

    // Without settings the copy has none either.
    IDrevikDataChildData* made = nullptr;
    ASSERT_EQ(S_OK, child->Clone(0, 0, 0, static_cast<IHostDataFile*>(target.Get()), &made));
    auto bare = ComRef<IDrevikDataChildData>::Adopt(made);
    auto* bareCopy = dynamic_cast<DrevikDataChildData*>(bare.Get());
    ASSERT_NE(nullptr, bareCopy);
    EXPECT_EQ(nullptr, bareCopy->mSettings);

    child->mSettings = std::make_unique<NX::Doc::SettingsCollection>();
    child->mSettings->FindAs<NX::Doc::TSettingInt>(NX::Doc::Id::kAnalysisType)->mValue = 3;
    child->mSettings->AddChannel(0, -1, nullptr);
    child->mSettings->SetDouble(NX::Doc::Id::kMinPeakHeight, 0.05);
    ASSERT_EQ(S_OK, child->Clone(0, 0, 0, static_cast<IHostDataFile*>(target.Get()), &made));
    auto copy = ComRef<IDrevikDataChildData>::Adopt(made);
    auto* copied = dynamic_cast<DrevikDataChildData*>(copy.Get());
    ASSERT_NE(nullptr, copied);
    ASSERT_NE(nullptr, copied->mSettings);
    EXPECT_NE(child->mSettings.get(), copied->mSettings.get());
    EXPECT_EQ(3.0, copied->mSettings->Find(NX::Doc::Id::kAnalysisType)->AsDouble());
    EXPECT_EQ(0.05, copied->mSettings->Find(NX::Doc::Id::kMinPeakHeight)->AsDouble());
    EXPECT_EQ(0, copied->mFlags);
    EXPECT_EQ(0u, copied->mEventMaps.GetCount());
    EXPECT_EQ(NX::kNoSourceRef, copied->mSourceRef);
    // The new file is not touched: the host attaches the copy itself.
    EXPECT_EQ(0, ChildCount(*target.Get()));
    // The copy answers for itself alone.
    EXPECT_EQ(2u, copy->AddRef());
    copy->Release();
    // Without an out pointer nothing is handed out.
    EXPECT_EQ(S_OK, child->Clone(0, 0, 0, nullptr, nullptr));
}

} // namespace

namespace {

using NX::Enum::CalcBulk::Params;

// The document supplies the bulk stage its source channel through the child data.
TEST(CalcBulkParams, ReadsSourceChannelFromDocumentChildData)
{
    Host::SyntheticRecipe synth;
    synth.recordSeconds = 0.1;
    auto* file = new Host::DataFile(Host::GenerateSynthetic(synth).recording);

    // Made on first use and found again afterwards; no channel until the document sets one.
    NX::Doc::DrevikDataChildData* child = NX::Doc::DrevikDataChildData::GetOrCreate(file);
    ASSERT_NE(nullptr, child);
    EXPECT_EQ(child, NX::Doc::DrevikDataChildData::GetOrCreate(file));
    LONGLONG reference = 0;
    ASSERT_EQ(S_OK, child->GetSourceRef(&reference));
    EXPECT_EQ(static_cast<LONGLONG>(0xC000000080000000ull), reference);

    Params unset(file);
    unset.mTickInterval = 0.001;
    unset.SetSources(0, nullptr, nullptr);
    EXPECT_EQ(static_cast<int64_t>(0xC000000080000000ull), unset.mChannelReference);
    unset.UpdateSlopeWindow(); // the host knows no channel 0x80000000: the prepared timing
    EXPECT_EQ(5, unset.mSlopeWindow);

    const NX::SourceRef source{0, NX::kSourceRefFlags};
    ASSERT_EQ(S_OK, child->SetSourceRef(source.ToBits()));
    Params params(file);
    params.mTickInterval = 0.001;
    params.mPlateauWidthMs = 20.0;
    params.mPltWidthMs = 4.4;
    params.SetSources(0, nullptr, nullptr);
    EXPECT_EQ(source.ToBits(), params.mChannelReference);
    EXPECT_EQ(20, params.mPlateauWidthTicks);
    EXPECT_EQ(4, params.mPltWidthTicks);
    params.UpdateSlopeWindow(); // the stand-in host samples every channel at the tick rate
    EXPECT_EQ(5, params.mSlopeWindow);

    EXPECT_EQ(nullptr, NX::Doc::DrevikDataChildData::GetOrCreate(nullptr));
    file->Release();
}

} // namespace

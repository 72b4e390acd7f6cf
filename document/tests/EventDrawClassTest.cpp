// The five event-draw classes: their class-object faces, and the colour and text of every kind
// of event as the host asks for them, with the event numbers and the source channel's unit
// that the stand-in's data file and the analysis child data give.
#include "document/DrevikDataChildData.h"
#include "document/EventDrawClass.h"
#include "document/tests/DocumentTestHost.h"
#include "engine/EventFCalc.h"
#include "engine/EventPkStm.h"
#include "engine/NXEvent.h"
#include "platform/hostapi/IHostDataFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using NX::Enum::EventFCalc;
using NX::Enum::EventPkStm;

// A measured record with this as its value gets an empty text, while its colour still depends on
// whether it has a stimulus.
constexpr double kDrawNaN = std::numeric_limits<double>::quiet_NaN();
// Turns tick distances into the durations in the texts: 4 ticks read as 0.004 s.
constexpr double kSecondsPerTick = 0.001;
// The stand-in's recording: one record; the analysis holds the peak at tick 5 as its third
// event (stored as 2), and the stimulus at tick 2 under the same number.
constexpr LONG kPeakTick = 5;
constexpr LONG kStimulusTick = 2;

class EventDrawClasses : public testing::Test
{
protected:
    void SetUp() override
    {
        host = DocumentTests::MakeHostDocument(false);
        classes = DrevikClient::MakeEventDrawClasses();
        ASSERT_EQ(5u, classes.size());
        auto* child = NX::Doc::DrevikDataChildData::GetOrCreate(static_cast<IHostDataFile*>(&host->File()));
        ASSERT_NE(nullptr, child);
        child->ClearEventMaps();
        // The peak and its stimulus share the number 2, and texts count from one, so both read as
        // 3.
        child->StoreEventNumber(KVTPosition{kPeakTick, 0}, 2);
        child->StoreEventNumber(KVTPosition{kStimulusTick, 0}, 2);
        ASSERT_EQ(S_OK, child->SetSourceRef(NX::SourceRef{0, NX::kSourceRefFlags}.ToBits()));
    }

    // The index in the list is the kind, so the order in which MakeEventDrawClasses returns the
    // classes matters here. The local reference ends on return, and the pointer stays good while
    // classes holds the object.
    IPODEventDrawClass* Kind(int kind)
    {
        ComRef<IPODEventDrawClass> face;
        EXPECT_EQ(S_OK, classes[kind]->QueryInterface(IID_IPODEventDrawClass, face.OutVoid()));
        return face.Get(); // the list keeps it
    }
    IUnknown* RecordData() { return static_cast<IHostDataFile*>(&host->File()); }

    ComRef<Host::DataDocument> host;
    std::vector<ComRef<IHUXClassObject>> classes;
};

// The default value is finite and does not show in any expected text, so the cases that use it
// differ by tick and kind alone.
EventPkStm PkStm(int32_t tick, int32_t kind, double value = 0.001)
{
    EventPkStm e;
    e.Set(tick, value, kind);
    return e;
}

// A measured peak at tick 5 with a baseline from tick 2, its amplitude from 3 to 6 and a height
// of 1.2 mV; no stimulus, no population spike.
EventFCalc Measured()
{
    EventFCalc e;
    e.mTick = kPeakTick;
    e.mValue = 0.0015;
    e.mKind = EventPkStm::kPeak;
    e.mStimulusTick = -1;
    e.mBaselineStartTick = 2;
    e.mStartPercentTick = 3;
    e.mEndPercentTick = 6;
    e.mHeight = 0.0012f;
    return e;
}

// The record is kept as raw bytes because the kinds read different structures: kind 1 gets an
// EventFCalc here, the others an EventPkStm.
struct DrawCase
{
    const char* name;
    int kind;
    std::vector<unsigned char> record;
    ULONG colour;
    std::wstring text;
};

// Copies the object's memory as it stands, which suits plain records without pointers to memory
// they own.
template <class R> std::vector<unsigned char> Bytes(const R& record)
{
    const auto* begin = reinterpret_cast<const unsigned char*>(&record);
    return std::vector<unsigned char>(begin, begin + sizeof record);
}

std::vector<DrawCase> DrawCases()
{
    std::vector<DrawCase> cases;
    const EventPkStm stimulus = PkStm(kStimulusTick, EventPkStm::kStimulus);
    cases.push_back({"detector stimulus", 0, Bytes(stimulus), 0x37B4FF, L"NX: Peak 3 stimulus"});
    cases.push_back({"population-spike stimulus", 2, Bytes(stimulus), 0x37B4FF, L"NX: Peak 3 stimulus"});
    cases.push_back(
        {"detector peak", 0, Bytes(PkStm(kPeakTick, EventPkStm::kPeak)), 0x21AC7A, L"NX: Peak 3"});
    cases.push_back({"population spike", 2, Bytes(PkStm(kPeakTick, EventPkStm::kPeak)), 0x21AC7A,
                     L"NX: Population Spike 3"});
    // Tick 7 has no stored number. The lookup gives -1, and counting from one turns that into Peak
    // 0.
    cases.push_back(
        {"peak the analysis does not hold", 0, Bytes(PkStm(7, EventPkStm::kPeak)), 0x21AC7A, L"NX: Peak 0"});

    // The duration runs from the baseline start at tick 2 to the end percent tick 6, so 4 ticks of
    // 0.001 s. The height of 0.0012 V is shown in the channel's unit as 1.2 mV.
    cases.push_back({"measured peak on a millivolt channel", 1, Bytes(Measured()), 0x21AC7A,
                     L"NX: Peak 3; Height = 1.2 mV; Duration = 0.004 s"});
    EventFCalc mirrored = Measured();
    mirrored.mStartPercentTick = -1; // the end mirrored about the peak: 2 x 5 - 2 = 8
    cases.push_back({"mirrored duration", 1, Bytes(mirrored), 0x21AC7A,
                     L"NX: Peak 3; Height = 1.2 mV; Duration = 0.006 s"});
    // With a stimulus at tick 1 the duration starts there and not at the baseline: 6 - 1 = 5
    // ticks, or 0.005 s.
    EventFCalc stimulated = Measured();
    stimulated.mStimulusTick = 1; // earlier than the baseline start
    cases.push_back({"from the stimulus", 1, Bytes(stimulated), 0x21AC7A,
                     L"NX: Peak 3; Height = 1.2 mV; Duration = 0.005 s"});
    // A NaN value empties the text. The stimulus tick then decides the colour: orange with one, as
    // here, and the peak colour without one, as in the next case. The stimulated case above has
    // the same tick but a finite value, and keeps the peak colour.
    EventFCalc nanStimulated = stimulated;
    nanStimulated.mValue = kDrawNaN;
    cases.push_back({"NaN with a stimulus", 1, Bytes(nanStimulated), 0x37B4FF, L""});
    EventFCalc nan = Measured();
    nan.mValue = kDrawNaN;
    cases.push_back({"NaN without a stimulus", 1, Bytes(nan), 0x21AC7A, L""});
    // Both spare ticks must be set for the record to read as a population spike, which drops
    // height and duration from the text. With the second back at -1, the text is that of an
    // ordinary peak again.
    EventFCalc popSpike = Measured();
    popSpike.mSpareTick1 = 4;
    popSpike.mSpareTick2 = 6;
    cases.push_back({"measured population spike", 1, Bytes(popSpike), 0x21AC7A, L"NX: Population Spike 3"});
    popSpike.mSpareTick2 = -1;
    cases.push_back({"one population-spike tick", 1, Bytes(popSpike), 0x21AC7A,
                     L"NX: Peak 3; Height = 1.2 mV; Duration = 0.004 s"});

    // Kinds 3 and 4 get the same stimulus record as kinds 0 and 2, yet answer with a colour and
    // text of their own, without an event number.
    cases.push_back({"preview", 3, Bytes(stimulus), 0xC1D286, L"Preview Only"});
    cases.push_back({"intermediate stage", 4, Bytes(stimulus), 0x9B1DE3, L"NO DRAW"});
    return cases;
}

TEST_F(EventDrawClasses, ColoursAndTextsOfEveryKind)
{
    for (const DrawCase& c : DrawCases()) {
        SCOPED_TRACE(c.name);
        // The host's buffer is as long as the stream's records.
        std::vector<unsigned char> record = c.record;
        // Shorter records are padded with 0xCD and not with zeros, so a class that read past its
        // own structure would meet conspicuous values.
        record.resize(sizeof(EventFCalc), 0xCD);
        ULONG colour = 0;
        EXPECT_EQ(S_OK, Kind(c.kind)->GetEventColour(0, record.data(), &colour));
        EXPECT_EQ(c.colour, colour);
        // Starts with text so that the cases expecting an empty string show it was replaced. The
        // inner scope ends the out parameter before the string is compared.
        KVT::String text(L"left over");
        {
            KVT::StringOutParam out(text);
            EXPECT_EQ(S_OK,
                      Kind(c.kind)->GetEventText(0, RecordData(), 0, record.data(), kSecondsPerTick, out));
        }
        EXPECT_EQ(c.text, text.ToWString());
    }
}

TEST_F(EventDrawClasses, WithoutTheHostsDataTheNumberIsZeroAndThereIsNoUnit)
{
    const EventFCalc peak = Measured();
    KVT::String text;
    {
        KVT::StringOutParam out(text);
        ASSERT_EQ(S_OK, Kind(1)->GetEventText(0, nullptr, 0, &peak, kSecondsPerTick, out));
    }
    // Without a prefix the height is the stored volts.
    EXPECT_EQ(L"NX: Peak 0; Height = 0.0012 ; Duration = 0.004 s", text.ToWString());
}

TEST_F(EventDrawClasses, NullRecordIsRefusedByEveryKind)
{
    for (int kind = 0; kind < 5; ++kind) {
        // An arbitrary starting value: finding it unchanged shows that a refused call writes no
        // colour.
        ULONG colour = 0x123456;
        EXPECT_EQ(E_FAIL, Kind(kind)->GetEventColour(0, nullptr, &colour)) << kind;
        EXPECT_EQ(0x123456u, colour);
        IAutoKVTString* text = nullptr;
        EXPECT_EQ(E_FAIL, Kind(kind)->GetEventText(0, RecordData(), 0, nullptr, kSecondsPerTick, &text))
            << kind;
        EXPECT_EQ(nullptr, text);
    }
}

TEST_F(EventDrawClasses, ClassObjectsOfTheFiveKinds)
{
    unsigned short index = 0;
    ASSERT_EQ(S_OK, HostTests::TheHost().GetFramework().Types().GetTypeIndex(&NX::NXEventDrawGUID, &index));
    for (unsigned long kind = 0; kind < 5; ++kind) {
        IHUXClassObject* object = classes[kind].Get();
        unsigned long id = 0;
        EXPECT_EQ(S_OK, object->GetClassId(&id));
        EXPECT_EQ((static_cast<unsigned long>(index) << 16) | kind, id);
        // The five kinds share one name, so the id is what tells them apart. The variable goes in
        // already holding a string, and the test frees the one that comes back.
        BSTR name = SysAllocString(L"freed first");
        EXPECT_EQ(S_OK, object->GetName(&name));
        EXPECT_STREQ(L"PkStimEventDrawClass", name);
        SysFreeString(name);
        // Starts non-null so that the null below is seen to be written. The classes report no
        // category, even for the GUID whose type index makes up the high half of their ids.
        const GUID* category = &NX::NXEventDrawGUID;
        EXPECT_EQ(S_OK, object->GetCategory(&category));
        EXPECT_EQ(nullptr, category);
        EXPECT_EQ(S_FALSE, object->IsCategory(&NX::NXEventDrawGUID));

        // Both faces are one object.
        ComRef<IUnknown> identity, again;
        // COM identity: asking either face for the other, or for IUnknown, must lead to the same
        // object. The IUnknown handed out is the one reached through the draw-class face, which is
        // what the last comparison relies on.
        ASSERT_EQ(S_OK, object->QueryInterface(IID_IUnknown, identity.OutVoid()));
        ASSERT_EQ(S_OK, Kind(static_cast<int>(kind))->QueryInterface(IID_IHUXClassObject, again.OutVoid()));
        EXPECT_EQ(static_cast<IUnknown*>(object), again.Get());
        EXPECT_EQ(static_cast<IUnknown*>(Kind(static_cast<int>(kind))), identity.Get());
    }
}

} // namespace

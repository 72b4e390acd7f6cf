/*
 * Exercises the calculation service as a client would, through the object registry of a framework
 * made anew for each test. Class objects are fetched by type id, and the formula source class
 * makes enumerators bound to a data file. A source first gets its formula as argument text, then
 * Initialise for a record and SetStartPosition, and is read through its sample or event interface.
 * Errors in the text show up in the result of SetText.
 */
#include "host/calc/CalcService.h"
#include "host/data/DataFile.h"
#include "host/tests/TestFunctionClass.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Host::Calc;

namespace {

// Owns a framework with the service installed and a recording with one channel, "Vm", in two
// records of five samples.
struct CalcServiceTest : ::testing::Test
{
    CalcServiceTest()
    {
        EXPECT_EQ(InstallCalcService(*framework.Get()), S_OK);
        Host::Recording r;
        r.channels.push_back({L"Vm", {}});
        r.AddRecord(0.001, 0.0).samples[0] = {0, 1, 0, 2, 0};
        r.AddRecord(0.001, 1.0).samples[0] = {0, 3, 0, 0, 4};
        file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(r)));
    }
    // Shutdown runs in the destructor body, while the file and the framework reference are still
    // held.
    ~CalcServiceTest() override { framework->Shutdown(); }

    // The type id carries the registry index of the GUID in its upper 16 bits: index 3 gives
    // 0x30000.
    unsigned long TypeId(const GUID& guid)
    {
        return static_cast<unsigned long>(framework->Types().IndexOf(guid)) << 16;
    }

    // Works in two steps: gets the class object for formula sources, then lets it create an
    // enumerator for the given data file. The class reference is dropped on return, the source is
    // not.
    ComRef<ICalcEnum> NewSource(IHostDataFile* data)
    {
        ComRef<ICalcEnumClass2> formulas;
        EXPECT_EQ(framework->Objects().GetObject(TypeId(kFormulaSourceClassGUID), IID_ICalcEnumClass2,
                                                 formulas.OutVoid()),
                  S_OK);
        ComRef<ICalcEnum> source;
        EXPECT_EQ(formulas->CreateEnum(data, source.Out()), S_OK);
        return source;
    }

    HRESULT SetText(ICalcEnum* source, const wchar_t* text)
    {
        long flags = 0;
        // The temporary string lives until the end of this statement, so its interface is valid
        // throughout the call. The flags are not looked at.
        return source->SetArgumentText(KVT::String(text).GetInterface(), &flags);
    }

    ComRef<Host::Framework> framework = ComRef<Host::Framework>::Adopt(new Host::Framework);
    ComRef<Host::DataFile> file;
};

} // namespace

TEST_F(CalcServiceTest, MakesUnitAndChannelSettingsObjects)
{
    ComRef<ICalcService> service;
    ASSERT_EQ(framework->Objects().GetObject(TypeId(kCalcServiceGUID), IID_ICalcService, service.OutVoid()),
              S_OK);
    ComRef<IUnknown> unit;
    ASSERT_EQ(service->CreateUnitObject(7, KVT::String(L"V").GetInterface(), 0, unit.Out()), S_OK);
    ComRef<IHostUnitInfo> info;
    ASSERT_EQ(unit->QueryInterface(IID_IHostUnitInfo, info.OutVoid()), S_OK);
    LONG code = 0;
    KVT::String text;
    {
        // The inner scope ends the out parameter's life before text is read.
        KVT::StringOutParam out(text);
        info->GetUnit(&code, out);
    }
    EXPECT_EQ(code, 7);
    EXPECT_EQ(text.ToWString(), L"V");

    const HostChannelRange range = {1.0, 0.0, 10.0f, -10.0f, 2, 1, 0};
    ComRef<IUnknown> settings;
    ASSERT_EQ(
        service->CreateChannelSettings(0, &range, KVT::String(L"V").GetInterface(), 0, 0, settings.Out()),
        S_OK);
    // Channel settings answer to the same interface as the unit object, here used for the range.
    ASSERT_EQ(settings->QueryInterface(IID_IHostUnitInfo, info.OutVoid()), S_OK);
    HostChannelRange back = {};
    info->GetRange(&back);
    EXPECT_EQ(back.upper, 10.0f);
    EXPECT_EQ(back.lower, -10.0f);
    // A null result pointer is refused with an error code.
    EXPECT_EQ(service->CreateUnitObject(1, nullptr, 0, nullptr), E_POINTER);
}

TEST_F(CalcServiceTest, FormulaSourceGivesSamplesOfATimeFormula)
{
    // As a data source that feeds a recording asks for a channel: no channels, only time.
    ComRef<ICalcEnum> source = NewSource(file.Get());
    ASSERT_EQ(SetText(source.Get(), L"5*sin(10*t)"), S_OK);
    ASSERT_EQ(source->Initialise(0, 0, nullptr, nullptr, 0.001, 0), S_OK);
    // Tick 100 at 1 ms is t = 0.1 s, so the first sample is 5*sin(1.0); the third, at tick 102, is
    // 5*sin(1.02).
    ASSERT_EQ(source->SetStartPosition(100), S_OK);
    ComRef<IEnumFloatEx> samples;
    ASSERT_EQ(source->QueryInterface(IID_IEnumFloatEx, samples.OutVoid()), S_OK);
    float values[3] = {};
    LONG read = 0;
    EXPECT_EQ(samples->Read(3, values, &read), S_OK);
    ASSERT_EQ(read, 3);
    EXPECT_NEAR(values[0], 5 * std::sin(1.0), 1e-5);
    EXPECT_NEAR(values[2], 5 * std::sin(1.02), 1e-5);
    EXPECT_EQ(SetText(source.Get(), L"5*sin(10*t"), E_INVALIDARG);
    // The refused text also displaced the valid one set before, so the source has no formula left
    // to start.
    EXPECT_EQ(source->Initialise(0, 0, nullptr, nullptr, 0.001, 0), E_UNEXPECTED);
}

TEST_F(CalcServiceTest, FormulaSourceRunsModuleFunctionsRegisteredWithTheFramework)
{
    auto* c = new CalcTest::TestFunctionClass(false);
    // The function is registered after the service was installed, and formulas must find it all
    // the same.
    ASSERT_EQ(framework->Objects().RegisterClassObject(static_cast<ICalcEnumClass2*>(c)), S_OK);
    c->Release();

    ComRef<ICalcEnum> source = NewSource(file.Get());
    ASSERT_EQ(SetText(source.Get(), L"TPeak(ch1, 0.5)"), S_OK);
    ComRef<IEnumEventEx> events;
    ASSERT_EQ(source->QueryInterface(IID_IEnumEventEx, events.OutVoid()), S_OK);
    // Record 0 is 0 1 0 2 0 with peaks at ticks 1 and 3; record 1 is 0 3 0 0 4 with peaks at 1 and
    // 4.
    const std::vector<std::vector<long>> expected = {{1, 3}, {1, 4}};
    for (long record = 0; record < 2; ++record) {
        // The same source and event interface serve both records; Initialise and SetStartPosition
        // must come before each read.
        ASSERT_EQ(source->Initialise(record, 0, nullptr, nullptr, 0.001, 0), S_OK);
        ASSERT_EQ(source->SetStartPosition(0), S_OK);
        CalcTest::TestEvent buffer[4];
        ULONG count = 0;
        long next = 0;
        // The buffer holds four events and each record has two, so a single call reaches the
        // record's end and returns S_FALSE.
        EXPECT_EQ(events->Next(sizeof buffer, kRecordEndOffset, buffer, &count, &next), S_FALSE);
        std::vector<long> ticks;
        for (ULONG i = 0; i < count; ++i)
            ticks.push_back(buffer[i].tick);
        EXPECT_EQ(ticks, expected[static_cast<size_t>(record)]);
        long size = 0;
        events->GetEventSize(&size);
        EXPECT_EQ(size, 16);
    }
    // Unknown function and channel are refused at the argument text.
    EXPECT_EQ(SetText(source.Get(), L"nopeak(ch1)"), E_INVALIDARG);
    // The function is known here, but the recording has just one channel.
    EXPECT_EQ(SetText(source.Get(), L"tpeak(ch2)"), E_INVALIDARG);
}

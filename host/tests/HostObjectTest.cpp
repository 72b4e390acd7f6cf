// Host objects of a data file: made with key texts, given expressions through the formula
// calculation the way the module installs them, named by other expressions, linked to
// channels.
#include "base/BinIStream.h"
#include "base/BinOStream.h"
#include "host/calc/CalcService.h"
#include "host/calc/FormulaCalculation.h"
#include "host/calc/FormulaSource.h"
#include "host/data/DataFile.h"
#include "host/data/PaneDataSource.h"
#include "host/tests/FormulaInstall.h"
#include "host/tests/TestFunctionClass.h"
#include "platform/hostapi/IHostChannelList.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Host::Calc;

namespace {

std::wstring TextOf(KVT::String& s)
{
    return s.ToWString();
}

// Each test gets a fresh framework and a file with one channel, whose only record holds 1, 2, 3,
// 4. The expected values in the tests are worked out from these four samples, so changing them
// changes nearly every sample expectation below.
struct HostObjectTest : ::testing::Test
{
    HostObjectTest()
    {
        // The framework already exists here, since its member initialiser runs before this body.
        // The calculation service goes in first because the helpers look up the formula classes in
        // this framework.
        EXPECT_EQ(InstallCalcService(*framework.Get()), S_OK);
        Host::Recording r;
        r.channels.push_back({L"Vm", {}});
        r.AddRecord(0.001, 0.0).samples[0] = {1, 2, 3, 4};
        file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(r)));
        EXPECT_EQ(file->QueryInterface(IID_IHostDocumentInfo, info.OutVoid()), S_OK);
    }
    // The destructor body runs before the members are destroyed, so the framework shuts down while
    // the file and its info interface are still held.
    ~HostObjectTest() override { framework->Shutdown(); }

    // A type id carries the class's index in its upper 16 bits and leaves the lower 16 at zero:
    // index 3 gives 0x30000. The tests add 1 to the formula calculation's id to get the class of
    // its settings.
    unsigned long TypeId(const GUID& guid)
    {
        return static_cast<unsigned long>(framework->Types().IndexOf(guid)) << 16;
    }

    // A new object: its key text and reference.
    std::pair<std::wstring, LONGLONG> NewObject()
    {
        LONGLONG reference = kUnsetReference;
        KVT::String key;
        {
            // The out-parameter lives in a block of its own, so it is finished with before the
            // string it fills is read. The other helpers and tests keep to the same order wherever
            // they use the text afterwards.
            KVT::StringOutParam out(key);
            EXPECT_EQ(info->CreateObject(0, 0, 0, out, &reference), S_OK);
        }
        return {TextOf(key), reference};
    }

    // Hands back the result unchecked, so that a test can expect a refusal as well as a success.
    // Units left out are passed as an empty text.
    HRESULT Install(LONGLONG reference, const wchar_t* text, const wchar_t* units = L"")
    {
        return HostTests::InstallFormula(*framework.Get(), static_cast<IHostDataFile*>(file.Get()), reference,
                                         text, units);
    }

    // Looks the object up through the file's channel list. The result is empty when the reference
    // leads to nothing or to something that is not a calculation object, which is how a test can
    // see that an object is gone.
    ComRef<IHostCalcObject> Object(LONGLONG reference)
    {
        ComRef<IHostChannelList> list;
        file->QueryInterface(IID_IHostChannelList, list.OutVoid());
        ComRef<IUnknown> target;
        list->GetChannel(reference, target.Out());
        ComRef<IHostCalcObject> object;
        if (target)
            target->QueryInterface(IID_IHostCalcObject, object.OutVoid());
        return object;
    }

    // For existing objects only: the looked-up object is used without a check for empty. The null
    // stands for the units, which are not asked for here.
    std::wstring Expression(LONGLONG reference)
    {
        KVT::String text;
        {
            KVT::StringOutParam out(text);
            Object(reference)->GetExpression(out, nullptr);
        }
        return TextOf(text);
    }

    // The error kept on an object: message and position.
    std::pair<std::wstring, LONG> Error(LONGLONG reference)
    {
        KVT::String message;
        // Preset to a value that no test expects as a position, so a call that leaves it unwritten
        // shows up in the comparison.
        LONG position = -2;
        {
            KVT::StringOutParam out(message);
            Object(reference)->GetError(out, &position);
        }
        return {TextOf(message), position};
    }

    // Makes a formula source over the file and binds the text to it. Without a result pointer the
    // binding must succeed; with one the code is handed over unjudged. The source comes back in
    // both cases, because SourceError reads the message from one that failed to bind.
    ComRef<ICalcEnum> NewSource(const wchar_t* text, HRESULT* result = nullptr)
    {
        ComRef<ICalcEnumClass2> formulas;
        EXPECT_EQ(framework->Objects().GetObject(TypeId(kFormulaSourceClassGUID), IID_ICalcEnumClass2,
                                                 formulas.OutVoid()),
                  S_OK);
        ComRef<ICalcEnum> source;
        EXPECT_EQ(formulas->CreateEnum(file.Get(), source.Out()), S_OK);
        long flags = 0;
        const HRESULT hr = source->SetArgumentText(KVT::String(text).GetInterface(), &flags);
        if (result)
            *result = hr;
        else
            EXPECT_EQ(hr, S_OK);
        return source;
    }

    // Takes a source through the steps in the order it is used: bind the text, initialise, set the
    // start, then ask for the sample interface and read from it.
    std::vector<float> Samples(const wchar_t* text)
    {
        ComRef<ICalcEnum> source = NewSource(text);
        EXPECT_EQ(source->Initialise(0, 0, nullptr, nullptr, 0.001, 0), S_OK);
        EXPECT_EQ(source->SetStartPosition(0), S_OK);
        ComRef<IEnumFloatEx> samples;
        EXPECT_EQ(source->QueryInterface(IID_IEnumFloatEx, samples.OutVoid()), S_OK);
        // Room for eight is more than the four samples of the fixture's record, so the read runs
        // into the record's end. Cutting the vector to the count read lets the comparisons check
        // the length as well as the values.
        std::vector<float> values(8);
        LONG read = 0;
        samples->Read(8, values.data(), &read);
        values.resize(static_cast<size_t>(read));
        return values;
    }

    // The error a formula source gives for a text, empty when it binds.
    std::wstring SourceError(const wchar_t* text)
    {
        // The cast is unchecked and relies on NewSource asking for the formula source class. The
        // message is copied into the returned string while the source is still held.
        HRESULT hr = S_OK;
        ComRef<ICalcEnum> source = NewSource(text, &hr);
        return hr == S_OK ? std::wstring() : static_cast<FormulaSource*>(source.Get())->GetError();
    }

    // Declared first and therefore destroyed last: info and file let go of their references before
    // the framework's own is released.
    ComRef<Host::Framework> framework = ComRef<Host::Framework>::Adopt(new Host::Framework);
    ComRef<Host::DataFile> file;
    ComRef<IHostDocumentInfo> info;
};

bool Contains(const std::wstring& text, const wchar_t* part)
{
    return text.find(part) != std::wstring::npos;
}

} // namespace

TEST_F(HostObjectTest, ObjectsAreMadeWithKeyTextsTitlesAndFlags)
{
    const auto [key1, ref1] = NewObject();
    const auto [key2, ref2] = NewObject();
    EXPECT_EQ(key1, L"Formula1");
    EXPECT_EQ(key2, L"Formula2");
    // Object references count from 1, in step with the key texts, whereas channel references count
    // from 0: channel 0 is the one with key text ch1.
    EXPECT_EQ(ref1, MakeChannelReference(1, kRefKindObject));
    EXPECT_EQ(ref2, MakeChannelReference(2, kRefKindObject));

    const std::pair<LONGLONG, const wchar_t*> keys[] = {
        {ref2, L"Formula2"},
        {MakeChannelReference(0, kRefKindChannel), L"ch1"},
    };
    for (const auto& [reference, expected] : keys) {
        KVT::String text;
        {
            KVT::StringOutParam out(text);
            EXPECT_EQ(info->GetKeyText(0, reference, out), S_OK);
        }
        EXPECT_EQ(TextOf(text), expected);
    }
    // Neither reference leads anywhere: object 7 was not made, and channel 1 is one past the
    // file's only channel, 0.
    for (LONGLONG bad : {MakeChannelReference(7, kRefKindObject), MakeChannelReference(1, kRefKindChannel)}) {
        KVT::String text;
        KVT::StringOutParam out(text);
        EXPECT_EQ(info->GetKeyText(0, bad, out), E_INVALIDARG);
    }

    // Calculated channels count from 0 although objects count from 1, so the second object has
    // channel 1. Expressions count from 1 again and call it vch2.
    LONG channel = -1;
    ASSERT_TRUE(Object(ref2));
    Object(ref2)->GetCalculatedChannel(&channel);
    EXPECT_EQ(channel, 1);

    const KVT::String k1(key1.c_str());
    short flag = 0;
    EXPECT_EQ(info->GetFlag(0, k1.GetInterface(), &flag), S_OK);
    // A new object starts with its flag set. True is -1, all bits of the short, as is usual in
    // COM.
    EXPECT_EQ(flag, -1);
    EXPECT_EQ(info->SetFlag(0, k1.GetInterface(), 0), S_OK);
    // The variable still holds -1 from the read before, so the 0 expected next must have been
    // written by this call.
    info->GetFlag(0, k1.GetInterface(), &flag);
    EXPECT_EQ(flag, 0);
    // The title is set by key text and read back below through the reference, which shows that
    // both lead to the same object.
    EXPECT_EQ(info->SetTitle(0, k1.GetInterface(), KVT::String(L"Norvex (Channel 1)").GetInterface()), S_OK);
    KVT::String title;
    {
        KVT::StringOutParam out(title);
        Object(ref1)->GetTitle(out);
    }
    EXPECT_EQ(TextOf(title), L"Norvex (Channel 1)");
    EXPECT_EQ(info->SetFlag(0, KVT::String(L"Formula9").GetInterface(), 0), E_INVALIDARG);
}

TEST_F(HostObjectTest, ExpressionsNameObjectsByKeyTextAndCalculatedChannel)
{
    const auto [key1, ref1] = NewObject();
    const auto [key2, ref2] = NewObject();
    ASSERT_EQ(Install(ref1, L"ch1*2", L"mV"), S_OK);
    ASSERT_EQ(Install(ref2, L"formula1 + 1"), S_OK); // key texts compare without regard to case
    EXPECT_EQ(Expression(ref1), L"ch1*2");

    EXPECT_EQ(Samples(L"Formula1"), (std::vector<float>{2, 4, 6, 8}));
    // Formula1 gives 2, 4, 6, 8 and Formula2 adds 1 to it for 3, 5, 7, 9; the sums of the two are
    // 5, 9, 13, 17.
    EXPECT_EQ(Samples(L"Formula2 + vch1"), (std::vector<float>{5, 9, 13, 17}));
    // vch2 is Formula2 under its channel name: 3-1, 5-2, 7-3 and 9-4.
    EXPECT_EQ(Samples(L"vch2 - ch1"), (std::vector<float>{2, 3, 4, 5}));

    // The object answers for the calculation in force, of the formula calculation class.
    ComRef<ICalculation> calculation;
    ASSERT_EQ(Object(ref1)->QueryInterface(IID_ICalculation, calculation.OutVoid()), S_OK);
    unsigned long typeId = 0;
    calculation->GetTypeId(&typeId);
    EXPECT_EQ(typeId, TypeId(kFormulaCalcGUID));

    // The data file reads a calculated channel as the module's event getters ask for it.
    ComRef<IEnumFloatEx> reader;
    // With the calculated channel flag the channel number counts calculated channels, so the 1
    // below means vch2, even though the file has only one recorded channel.
    const LONG vFlags = kReaderFlags | kReadOffline | kReadVChannel;
    ASSERT_EQ(file->OpenSampleReader(vFlags, 1, MakeHostPosition(0, 1), INT32_MAX, 0, reader.Out()), S_OK);
    float values[8] = {};
    LONG read = 0;
    reader->Read(8, values, &read);
    // vch2 is 3, 5, 7, 9 and the reader was opened at sample 1, which leaves three values before
    // the record ends, though eight were asked for.
    EXPECT_EQ(std::vector<float>(values, values + read), (std::vector<float>{5, 7, 9}));
    // A calculated channel that does not exist is answered with S_FALSE, which is not a failure
    // code; a caller that tests only with FAILED would take it for an open reader.
    EXPECT_EQ(file->OpenSampleReader(vFlags, 5, MakeHostPosition(0, 0), INT32_MAX, 0, reader.Out()), S_FALSE);

    // An object without an expression yet names nothing.
    const auto [key3, ref3] = NewObject();
    EXPECT_TRUE(Contains(SourceError(L"vch3 + 1"), L"no calculated channel vch3"));
    EXPECT_TRUE(Contains(SourceError(L"1 + Formula3"), L"unknown name 'Formula3'"));
    ComRef<ICalculation> none;
    // The object itself exists, but it answers for the calculation interface only once an
    // expression has been installed.
    EXPECT_EQ(Object(ref3)->QueryInterface(IID_ICalculation, none.OutVoid()), E_NOINTERFACE);
}

TEST_F(HostObjectTest, ExpressionReferringToItselfThroughObjectsIsRefused)
{
    const auto [key1, ref1] = NewObject();
    const auto [key2, ref2] = NewObject();
    ASSERT_EQ(Install(ref1, L"ch1"), S_OK);
    ASSERT_EQ(Install(ref2, L"Formula1*2"), S_OK);

    const struct
    {
        LONGLONG target;
        const wchar_t* text;
    } cases[] = {
        {ref1, L"Formula1 + 1"},   // itself by key text
        {ref1, L"vch1*2"},         // itself as a calculated channel
        {ref1, L"ch1 + Formula2"}, // through the other object
        {ref2, L"3*vch1 + vch2"},
    };
    // The third case closes a ring of two: Formula2 already uses Formula1, so Formula1 may not use
    // Formula2. In the last case vch1 alone would be allowed, and vch2, the target itself, is
    // enough to refuse the whole text.
    for (const auto& c : cases) {
        EXPECT_EQ(Install(c.target, c.text), E_INVALIDARG);
        EXPECT_TRUE(Contains(Error(c.target).first, L"refers to itself"))
            << std::string(c.text, c.text + wcslen(c.text));
    }
    // The refused installs changed nothing: both objects keep their first expressions, and
    // Formula2 still computes twice ch1.
    EXPECT_EQ(Expression(ref1), L"ch1");
    EXPECT_EQ(Expression(ref2), L"Formula1*2");
    EXPECT_EQ(Samples(L"Formula2"), (std::vector<float>{2, 4, 6, 8}));
}

TEST_F(HostObjectTest, FaultyExpressionGivesItsPlaceAndLeavesThePreviousInForce)
{
    const auto [key1, ref1] = NewObject();
    ASSERT_EQ(Install(ref1, L"ch1*2"), S_OK);
    // S_FALSE says that no error is kept. Both out pointers may be null when only that answer is
    // wanted.
    EXPECT_EQ(Object(ref1)->GetError(nullptr, nullptr), S_FALSE);

    const struct
    {
        const wchar_t* text;
        // Counted in characters from 0, at the start of the faulty name. For the unclosed bracket
        // it is 6, the length of the text, since the fault is found at its end.
        LONG position;
        const wchar_t* part;
    } cases[] = {
        {L"(ch1+2", 6, L""},
        {L"ch1 + zz", 6, L"unknown name 'zz'"},
        {L"ch2 * 3", 0, L"no channel ch2"},
        {L"2*nosuch(ch1)", 2, L"unknown function 'nosuch'"},
        {L"1 + vch5", 4, L"no calculated channel vch5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Install(ref1, c.text), E_INVALIDARG);
        const auto [message, position] = Error(ref1);
        EXPECT_EQ(position, c.position) << std::string(c.text, c.text + wcslen(c.text));
        EXPECT_FALSE(message.empty());
        // An empty part is found in every text, so the bracket case checks only the position and
        // that there is some message.
        EXPECT_TRUE(Contains(message, c.part));
        // Checked after each faulty text, not just at the end, so that a case which disturbs the
        // expression in force is caught at once.
        EXPECT_EQ(Expression(ref1), L"ch1*2");
        EXPECT_EQ(Samples(L"Formula1"), (std::vector<float>{2, 4, 6, 8}));
    }
    // The old calculation was let go on the way, and takes no settings now.
    ComRef<ICalculation> inForce;
    ASSERT_EQ(Object(ref1)->QueryInterface(IID_ICalculation, inForce.OutVoid()), S_OK);
    ComRef<IUnknown> persist;
    framework->Objects().CreateInstance(nullptr, TypeId(kFormulaCalcGUID) + 1, IID_IPersistObject,
                                        persist.OutVoid());
    // The calculation that the object answers with refuses settings given to it directly;
    // expressions are changed by installing, as the next step does.
    EXPECT_EQ(inForce->SetSettings(persist.Get(), 0xFFFF), E_UNEXPECTED);

    ASSERT_EQ(Install(ref1, L"ch1 + 10"), S_OK);
    // A successful install also clears the error that the last faulty text left on the object.
    EXPECT_EQ(Object(ref1)->GetError(nullptr, nullptr), S_FALSE);
    EXPECT_EQ(Samples(L"vch1"), (std::vector<float>{11, 12, 13, 14}));
}

TEST_F(HostObjectTest, FormulaGoesOnObjectsOnly)
{
    // A recorded channel takes no formula, and neither does an object number that was not made;
    // both are refused with the same code.
    EXPECT_EQ(Install(MakeChannelReference(0, kRefKindChannel), L"ch1"), E_INVALIDARG);
    EXPECT_EQ(Install(MakeChannelReference(5, kRefKindObject), L"ch1"), E_INVALIDARG);
}

TEST_F(HostObjectTest, LinksTieObjectsToChannelsUntilUnlinked)
{
    const auto [key1, ref1] = NewObject();
    const auto [key2, ref2] = NewObject();
    const LONGLONG ch1 = MakeChannelReference(0, kRefKindChannel);
    const HostLinkRecord link1 = {ref1, kCalcEventLinkType, 0};
    const HostLinkRecord link2 = {ref2, kCalcEventLinkType, 0};
    EXPECT_EQ(info->Link(0, ch1, &link1), S_OK);
    // Linking the same object again is no failure, but adds nothing: the walk below finds it once.
    EXPECT_EQ(info->Link(0, ch1, &link1), S_FALSE);
    EXPECT_EQ(info->Link(0, ch1, &link2), S_OK);
    const HostLinkRecord toNothing = {MakeChannelReference(9, kRefKindObject), kCalcEventLinkType, 0};
    // Both ends of a link must exist. Here the object is missing, in the next call the channel.
    EXPECT_EQ(info->Link(0, ch1, &toNothing), E_INVALIDARG);
    EXPECT_EQ(info->Link(0, MakeChannelReference(3, kRefKindChannel), &link1), E_INVALIDARG);

    // As the event comment source walks them: the record preset, the count from the call.
    auto links = [&] {
        std::vector<LONGLONG> objects;
        LONG count = 0;
        // The count is known only after a call, so the loop makes at least one. With two links it
        // stops after index 1; with none, the single call at index 0 gives S_FALSE and a count of
        // 0.
        for (LONG i = 0;; ++i) {
            HostLinkRecord record = {kUnsetReference, 0, 0};
            const HRESULT hr = info->GetLink(0, ch1, i, &record, &count);
            if (i < count) {
                EXPECT_EQ(hr, S_OK);
                EXPECT_EQ(record.type, kCalcEventLinkType);
                objects.push_back(record.object);
            } else
                EXPECT_EQ(hr, S_FALSE);
            if (i + 1 >= count)
                break;
        }
        return objects;
    };
    // The links come back in the order in which they were made.
    EXPECT_EQ(links(), (std::vector<LONGLONG>{ref1, ref2}));

    EXPECT_EQ(info->Unlink(0, ch1, &link1), S_OK);
    EXPECT_EQ(info->Unlink(0, ch1, &link1), S_FALSE);
    EXPECT_EQ(links(), (std::vector<LONGLONG>{ref2}));

    // Deleting an object takes its links and its calculated channel with it.
    ASSERT_EQ(Install(ref2, L"ch1 - 1"), S_OK);
    EXPECT_EQ(Samples(L"vch2"), (std::vector<float>{0, 1, 2, 3}));
    EXPECT_EQ(info->DeleteObject(0, KVT::String(key2.c_str()).GetInterface()), S_OK);
    EXPECT_TRUE(links().empty());
    EXPECT_TRUE(Contains(SourceError(L"vch2"), L"no calculated channel vch2"));
    EXPECT_FALSE(Object(ref2));
    EXPECT_EQ(info->DeleteObject(0, KVT::String(key2.c_str()).GetInterface()), E_INVALIDARG);
    // Numbers are not reused.
    EXPECT_EQ(NewObject().first, L"Formula3");
}

TEST_F(HostObjectTest, FormulaSettingsKeepTheirTextsThroughAStream)
{
    ComRef<IPersistObject> settings;
    ASSERT_EQ(framework->Objects().CreateInstance(nullptr, TypeId(kFormulaCalcGUID) + 1, IID_IPersistObject,
                                                  settings.OutVoid()),
              S_OK);
    ComRef<IHostFormulaSettings> texts;
    ASSERT_EQ(settings->QueryInterface(IID_IHostFormulaSettings, texts.OutVoid()), S_OK);
    texts->SetTexts(KVT::String(L"ch1*2").GetInterface(), KVT::String(L"mV").GetInterface(), 0x40000000);
    long classId = 0;
    settings->GetClassId(&classId);
    EXPECT_EQ(static_cast<unsigned long>(classId), TypeId(kFormulaCalcGUID) + 1);

    std::stringbuf buffer;
    {
        // The output stream ends with its block, before the bytes are taken from the buffer. The
        // header goes first because the reading side starts by taking it off again.
        KVT::BinOStream out(&buffer);
        out.WriteHeader();
        ASSERT_EQ(settings->Save(&out), S_OK);
    }
    ComRef<IPersistObject> loaded;
    framework->Objects().CreateInstance(nullptr, TypeId(kFormulaCalcGUID) + 1, IID_IPersistObject,
                                        loaded.OutVoid());
    {
        std::stringbuf copy(buffer.str());
        KVT::BinIStream in(&copy);
        in.ReadHeader();
        ASSERT_EQ(loaded->Load(&in), S_OK);
    }
    ComRef<IHostFormulaSettings> back;
    loaded->QueryInterface(IID_IHostFormulaSettings, back.OutVoid());
    KVT::String text, units;
    {
        KVT::StringOutParam t(text), u(units);
        back->GetTexts(t, u);
    }
    EXPECT_EQ(TextOf(text), L"ch1*2");
    EXPECT_EQ(TextOf(units), L"mV");

    // A stream cut short leaves the settings as they were.
    const std::string whole = buffer.str();
    // The missing bytes come off the end, beyond the header, so it is Load that runs out of data.
    std::stringbuf cut(whole.substr(0, whole.size() - 6));
    KVT::BinIStream in(&cut);
    in.ReadHeader();
    EXPECT_NE(back.Get(), nullptr);
    EXPECT_TRUE(FAILED(loaded->Load(&in)));
    {
        // The texts are read through the interface obtained before the failed load, and should
        // still be those of the complete stream.
        KVT::StringOutParam t(text);
        back->GetTexts(t, nullptr);
    }
    EXPECT_EQ(TextOf(text), L"ch1*2");
}

TEST_F(HostObjectTest, CopiesOfFormulaSourcesGoOnWhereTheOriginalStands)
{
    auto* c = new CalcTest::TestFunctionClass(false);
    ASSERT_EQ(framework->Objects().RegisterClassObject(static_cast<ICalcEnumClass2*>(c)), S_OK);
    // Gives up the reference from the creation; from here on the class lives by the one the
    // registration holds, and c must not be used again.
    c->Release();
    Host::Recording r;
    r.channels.push_back({L"Vm", {}});
    // Nine samples with a 1 at each odd tick; these replace the fixture's recording for this test.
    r.AddRecord(0.001, 0.0).samples[0] = {0, 1, 0, 1, 0, 1, 0, 1, 0};
    file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(r)));
    // The interface has to be fetched again from the new file, otherwise NewObject would go on
    // making objects in the old one.
    file->QueryInterface(IID_IHostDocumentInfo, info.OutVoid());
    const auto [key1, ref1] = NewObject();
    // Doubled, the samples alternate between 0 and 2, on either side of the 1.5 given to TPeak
    // below; ch1 itself never rises above 1.
    ASSERT_EQ(Install(ref1, L"ch1 * 2"), S_OK);

    // Events of a module function over an object.
    ComRef<ICalcEnum> source = NewSource(L"TPeak(Formula1, 1.5)");
    ASSERT_EQ(source->Initialise(0, 0, nullptr, nullptr, 0.001, 0), S_OK);
    ASSERT_EQ(source->SetStartPosition(0), S_OK);
    ComRef<IEnumEventEx> events;
    ASSERT_EQ(source->QueryInterface(IID_IEnumEventEx, events.OutVoid()), S_OK);
    auto ticks = [](IEnumEventEx* e) {
        CalcTest::TestEvent buffer[8];
        ULONG count = 0;
        long next = 0;
        e->Next(sizeof buffer, kRecordEndOffset, buffer, &count, &next);
        std::vector<long> t;
        for (ULONG i = 0; i < count; ++i)
            t.push_back(buffer[i].tick);
        return t;
    };
    CalcTest::TestEvent first = {};
    ULONG count = 0;
    long next = 0;
    // The size passed has room for a single event, so this takes the one at tick 1 and leaves the
    // source standing before tick 3.
    ASSERT_EQ(events->Next(sizeof first, kRecordEndOffset, &first, &count, &next), S_OK);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(first.tick, 1);
    ComRef<IEnumEventEx> copy;
    ASSERT_EQ(events->CloneEnum(copy.Out()), S_OK);
    // The copy is read to the end first, and the original must still give the same three events:
    // each keeps its own position.
    EXPECT_EQ(ticks(copy.Get()), (std::vector<long>{3, 5, 7}));
    EXPECT_EQ(ticks(events.Get()), (std::vector<long>{3, 5, 7}));
    ComRef<IUnknown> plain;
    EXPECT_EQ(source->Clone(nullptr, plain.Out()), S_OK);
    // An outer object is refused: sources cannot be cloned into an aggregate.
    EXPECT_EQ(source->Clone(source.Get(), plain.Out()), CLASS_E_NOAGGREGATION);
    ComRef<IEnumFloatEx> notSamples;
    // A source of events still answers for the sample interface, so having that interface does not
    // prove that there are samples. Cloning through it is what fails.
    EXPECT_EQ(source.Get()->QueryInterface(IID_IEnumFloatEx, notSamples.OutVoid()), S_OK);
    EXPECT_EQ(notSamples->Clone(notSamples.Out()), E_NOINTERFACE);

    // Samples of a formula.
    ComRef<ICalcEnum> formula = NewSource(L"vch1 + 1");
    ASSERT_EQ(formula->Initialise(0, 0, nullptr, nullptr, 0.001, 0), S_OK);
    ASSERT_EQ(formula->SetStartPosition(2), S_OK);
    ComRef<IEnumFloatEx> samples;
    ASSERT_EQ(formula->QueryInterface(IID_IEnumFloatEx, samples.OutVoid()), S_OK);
    float values[3] = {};
    LONG read = 0;
    samples->Read(3, values, &read);
    // The formula gives 1, 3, 1, 3, 1, 3, 1, 3, 1. Starting at index 2, the first three values are
    // 1, 3, 1, and indexes 3 already lies behind the reader.
    EXPECT_EQ(std::vector<float>(values, values + read), (std::vector<float>{1, 3, 1}));
    ComRef<IEnumFloatEx> sampleCopy;
    ASSERT_EQ(samples->Clone(sampleCopy.Out()), S_OK);
    // The copy reads first and the original second. Both stand at index 5 and have the four values
    // 3, 1, 3, 1 left.
    for (IEnumFloatEx* e : {sampleCopy.Get(), samples.Get()}) {
        float rest[4] = {};
        e->Read(4, rest, &read);
        EXPECT_EQ(std::vector<float>(rest, rest + read), (std::vector<float>{3, 1, 3, 1}));
    }
}

TEST_F(HostObjectTest, LiveScratchDataCarriesTheObjectsUnderTheirNumbersAndComputesOverItsOwnSamples)
{
    const auto [key1, ref1] = NewObject();
    const auto [key2, ref2] = NewObject();
    const auto [key3, ref3] = NewObject();
    ASSERT_EQ(Install(ref2, L"ch1*2", L"mV"), S_OK);
    ASSERT_EQ(Install(ref1, L"Formula2 + 1"), S_OK); // names an object made after it

    ComRef<IUnknown> scratch;
    ASSERT_EQ(file->CreateDataObject(nullptr, scratch.Out()), S_OK);
    ComRef<IHostChannelList> list;
    ASSERT_EQ(scratch->QueryInterface(IID_IHostChannelList, list.OutVoid()), S_OK);
    // Looks objects up in the scratch data's own list. A missing object gives "(none)", which
    // keeps it apart from one that is there with empty texts, " []".
    const auto liveExpression = [&](LONGLONG reference) {
        ComRef<IUnknown> target;
        ComRef<IHostCalcObject> object;
        if (FAILED(list->GetChannel(reference, target.Out())) || !target ||
            FAILED(target->QueryInterface(IID_IHostCalcObject, object.OutVoid())))
            return std::wstring(L"(none)");
        KVT::String text, units;
        {
            KVT::StringOutParam outText(text), outUnits(units);
            object->GetExpression(outText, outUnits);
        }
        return text.ToWString() + L" [" + units.ToWString() + L"]";
    };
    EXPECT_EQ(liveExpression(ref1), L"Formula2 + 1 []");
    EXPECT_EQ(liveExpression(ref2), L"ch1*2 [mV]");
    EXPECT_EQ(liveExpression(ref3), L" []") << "made, without an expression";
    ComRef<IUnknown> target;
    ASSERT_EQ(list->GetChannel(ref2, target.Out()), S_OK);
    ComRef<ICalculation> calculation;
    ASSERT_EQ(target->QueryInterface(IID_ICalculation, calculation.OutVoid()), S_OK);
    unsigned long typeId = 0;
    calculation->GetTypeId(&typeId);
    EXPECT_EQ(typeId, TypeId(kFormulaCalcGUID)) << "a calculation of its own, of the same class";

    // Computed over the samples that arrive in the scratch data.
    Host::DataFile& live = dynamic_cast<Host::PaneDataSource&>(*scratch.Get()).GetFile();
    // Sampling is opened first, then a record, then samples are appended; the end of the test
    // closes record and sampling in the reverse order.
    live.BeginSampling();
    live.BeginRecord(0.001, 0.0);
    live.AppendSamples({{10, 20}});
    const auto liveSamples = [&] {
        ComRef<IEnumFloatEx> reader;
        const LONG vFlags = kReaderFlags | kReadOffline | kReadVChannel;
        // Calculated channel 0 is Formula1, which needs Formula2 in turn, so one read exercises
        // both of the carried objects.
        EXPECT_EQ(live.OpenSampleReader(vFlags, 0, MakeHostPosition(0, 0), 2, 0, reader.Out()), S_OK);
        float values[4] = {};
        LONG read = 0;
        // If opening failed, the result is an empty vector and the comparison fails, instead of a
        // null reader being called.
        if (reader)
            reader->Read(4, values, &read);
        return std::vector<float>(values, values + read);
    };
    // ch1 is 10, 20 here; Formula2 doubles it to 20, 40 and Formula1 adds 1.
    EXPECT_EQ(liveSamples(), (std::vector<float>{21, 41}));

    // Installed on again through the scratch data: the file's objects stay as they were.
    ASSERT_EQ(HostTests::InstallFormula(*framework.Get(), scratch.Get(), ref2, L"ch1*3", L"mV"), S_OK);
    // Only Formula2 was installed again, yet Formula1 follows it: 3*10+1 and 3*20+1.
    EXPECT_EQ(liveSamples(), (std::vector<float>{31, 61}));
    EXPECT_EQ(Expression(ref2), L"ch1*2");
    // The three carried objects keep the numbers 1 to 3, so the next one made in the scratch data
    // is 4.
    EXPECT_EQ(live.GetObjects().Create()->Id(), 4) << "new objects number on";
    live.EndRecord();
    live.EndSampling();
}

#include "host/calc/CalcService.h"
#include "host/calc/FormulaCalculation.h"
#include "host/chancalc/ChannelCalcPart.h"
#include "host/data/DataDocument.h"
#include "host/tests/CalcHostSetup.h"
#include "host/tests/TestFunctionClass.h"
#include "hostclient/ChannelCalcBase.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/IHostDocumentInfo.h"
#include "platform/hostapi/IHostFormulaSettings.h"

#include <gtest/gtest.h>

namespace {

void PrepareHost()
{
    HostTests::PrepareCalcHost();
}

// A calculation that leaves every operation of its own to the base.
class TestCalc : public ChannelCalcBase
{
public:
    TestCalc(IUnknown* owner, IHostChannelList* list, LONGLONG channel)
        : ChannelCalcBase(owner, list, channel)
    {
        ++sAlive;
    }
    ~TestCalc() override { --sAlive; }
    static inline int sAlive = 0;

    HRESULT STDMETHODCALLTYPE Begin(LONG, void*, IUnknown** output, HostCalcRange*, LONGLONG, LONG*) override
    {
        if (output)
            *output = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetSettings(IPersistObject*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetSettingsFor(LONG, IUnknown* settings) override
    {
        mGiven = ComRef<IUnknown>(settings);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSettings(IPersistObject** s) override
    {
        *s = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetFlags(LONG* flags) override
    {
        *flags = 0x10000000;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetValue(LONG* value) override
    {
        *value = 0;
        return E_NOTIMPL;
    }

    ComRef<IUnknown> mGiven;
};

// Makes TestCalc objects, handing out their ICalculation (the host part's).
class TestCalcClass : public Host::ComObject<ICalculationClass>
{
public:
    HRESULT STDMETHODCALLTYPE GetClassId(unsigned long* id) override
    {
        *id = 0x7FFE0001;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCategory(const GUID** c) override
    {
        *c = &kCalculationCategory;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetName(BSTR*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsCategory(const GUID*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetTitle(IAutoKVTString** t) override
    {
        *t = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetDescription(IAutoKVTString** d) override
    {
        *d = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetFlags(LONG* f) override
    {
        *f = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ShowSettingsDialog(HWND, LONG, IUnknown*, IUnknown*, LONG, IPersistObject*,
                                                 IPersistObject**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateCalculation(LONGLONG channel, IUnknown* host,
                                                IUnknown** calculation) override
    {
        *calculation = nullptr;
        ComRef<IHostChannelList> list;
        if (host)
            host->QueryInterface(IID_IHostChannelList, list.OutVoid());
        auto* calc = new TestCalc(static_cast<ICalculationClass*>(this), list.Get(), channel);
        const HRESULT hr = calc->QueryInterface(IID_ICalculation, reinterpret_cast<void**>(calculation));
        last = calc;
        calc->Release();
        return hr;
    }
    TestCalc* last = nullptr;
};

ComRef<Host::DataDocument> Document()
{
    Host::Recording r;
    r.channels.push_back({L"Vm", Host::SplitUnit(L"mV")});
    r.AddRecord(0.001, 0.0).samples[0] = {0, 1, 0, 2, 0};
    r.AddRecord(0.001, 1.0).samples[0] = {0, 3, 0, 0, -4};
    auto file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(r)));
    return ComRef<Host::DataDocument>::Adopt(new Host::DataDocument(file));
}

TEST(ChannelCalcBase, AnswersItselfAndItsHostPart)
{
    PrepareHost();
    auto doc = Document();
    auto* calc = new TestCalc(nullptr, static_cast<IHostChannelList*>(&doc->File()),
                              MakeChannelReference(0, kRefKindChannel));
    ComRef<IChannelCalc> held = ComRef<IChannelCalc>::Adopt(calc);
    EXPECT_EQ(calc->GetDataSource() != nullptr, true);
    EXPECT_EQ(calc->GetRecordData(), nullptr); // a stand-in channel is no record data
    ASSERT_NE(calc->GetHostPart(), nullptr);

    IChannelCalc* same = nullptr;
    ASSERT_EQ(calc->QueryInterface(IID_IChannelCalc, reinterpret_cast<void**>(&same)), S_OK);
    EXPECT_EQ(same, static_cast<IChannelCalc*>(calc));
    EXPECT_EQ(calc->AddRef(), 3u);
    calc->Release();
    same->Release();

    // Interfaces of the host part come with the outer object's identity.
    ComRef<ICalculation> calculation;
    ASSERT_EQ(calc->QueryInterface(IID_ICalculation, calculation.OutVoid()), S_OK);
    ComRef<IUnknown> identity;
    ASSERT_EQ(calculation->QueryInterface(IID_IUnknown, identity.OutVoid()), S_OK);
    EXPECT_EQ(identity.Get(), static_cast<IUnknown*>(static_cast<IChannelCalc*>(calc)));

    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(calc->QueryInterface(IID_IHostRecordData, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    IAutoKVTString* title = reinterpret_cast<IAutoKVTString*>(1);
    EXPECT_EQ(calc->GetTitle(0, &title), E_NOTIMPL);
    EXPECT_EQ(title, nullptr);
    EXPECT_EQ(calc->Refresh(), S_OK);

    // Without a channel list there is no data source.
    ComRef<IChannelCalc> bare = ComRef<IChannelCalc>::Adopt(new TestCalc(nullptr, nullptr, 0));
    EXPECT_EQ(static_cast<TestCalc*>(bare.Get())->GetDataSource(), nullptr);
}

TEST(ChannelCalcBase, LastReleaseEndsItOnceWhileItsHostPartTouchesIt)
{
    // The host part takes a reference on this object again in its destructor, as the
    // aggregation rules have it, while this object is being destroyed.
    PrepareHost();
    auto doc = Document();
    auto* calc = new TestCalc(nullptr, static_cast<IHostChannelList*>(&doc->File()),
                              MakeChannelReference(0, kRefKindChannel));
    ASSERT_NE(calc->GetHostPart(), nullptr);
    EXPECT_EQ(1, TestCalc::sAlive);
    EXPECT_EQ(0u, calc->Release());
    EXPECT_EQ(0, TestCalc::sAlive);
}

TEST(ChannelCalcBase, CreateChannelCalcMeasuresTheExpressionOverTheRecords)
{
    PrepareHost();
    auto doc = Document();
    TestCalcClass calcClass;
    auto settings = ComRef<Host::DataFile>::Adopt(new Host::DataFile());
    const LONGLONG channel = MakeChannelReference(0, kRefKindChannel);
    const struct
    {
        const wchar_t* expression;
        LONGLONG first, last;
        float top, bottom;
    } cases[] = {
        {L"TPeak(ch1, 0.5)", 0, 0x7FFFFFFF, 3.0f, 1.0f},
        {L"TPeak(ch1, 0.5)", 0, 0, 2.0f, 1.0f},
        {L"ch1*2", 0, 1, 6.0f, -8.0f},
        {L"ch1*2", 1, 1, 6.0f, -8.0f},
    };
    for (const auto& c : cases) {
        float top = 0, bottom = 0;
        EXPECT_EQ(CreateChannelCalc(0, nullptr, &calcClass, GetFormulaSourceTypeId(),
                                    static_cast<IHostDataFile*>(settings.Get()), KVT::String(c.expression),
                                    static_cast<IHostDataDocument*>(doc.Get()), channel, c.first, c.last,
                                    &top, &bottom, false),
                  S_OK)
            << c.expression;
        EXPECT_EQ(top, c.top) << c.expression;
        EXPECT_EQ(bottom, c.bottom) << c.expression;
    }
    // No enumerator class under the id.
    float top = 0, bottom = 0;
    EXPECT_EQ(CreateChannelCalc(0, nullptr, &calcClass, 0x7FFD0000, nullptr, KVT::String(L"ch1"),
                                static_cast<IHostDataDocument*>(doc.Get()), channel, 0, 1, &top, &bottom,
                                false),
              E_FAIL);
}

TEST(ChannelCalcBase, HostFormulaClassMeasuresOnARecordedChannelButInstallsNothing)
{
    PrepareHost();
    Host::Framework& framework = HostTests::TheHost().GetFramework();
    const unsigned long formulaId = static_cast<unsigned long>(framework.Types().IndexOf(kFormulaCalcGUID))
                                    << 16;
    ComRef<ICalculationClass> formulas;
    ASSERT_EQ(S_OK,
              framework.Objects().Find(formulaId)->QueryInterface(IID_ICalculationClass, formulas.OutVoid()));
    ComRef<IHostFormulaSettings> texts;
    ASSERT_EQ(S_OK, framework.Objects().CreateInstance(nullptr, formulaId + 1, IID_IHostFormulaSettings,
                                                       texts.OutVoid()));
    ASSERT_EQ(S_OK, texts->SetChannelTexts(KVT::String(L"ch1*2").GetInterface(), nullptr, 10.0, -10.0, 3,
                                           0x40000000));
    const auto* stored = dynamic_cast<Host::Calc::FormulaSettings*>(texts.Get());
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ(L"ch1*2", stored->Text());
    EXPECT_EQ(10.0, stored->Top());
    EXPECT_EQ(-10.0, stored->Bottom());
    EXPECT_EQ(3, stored->Decimals());
    EXPECT_EQ(0x40000000, stored->Flags());

    auto doc = Document();
    const LONGLONG channel = MakeChannelReference(0, kRefKindChannel);
    float top = 0, bottom = 0;
    EXPECT_EQ(S_OK, CreateChannelCalc(0, nullptr, formulas.Get(), GetFormulaSourceTypeId(), texts.Get(),
                                      KVT::String(L"ch1*2"), static_cast<IHostDataDocument*>(doc.Get()),
                                      channel, 0, 0x7FFFFFFF, &top, &bottom, false));
    EXPECT_EQ(6.0f, top);
    EXPECT_EQ(-8.0f, bottom);

    // The channel keeps its samples: settings are not installed on it.
    ComRef<IUnknown> made;
    ASSERT_EQ(S_OK,
              formulas->CreateCalculation(channel, static_cast<IHostChannelList*>(&doc->File()), made.Out()));
    ComRef<ICalculation> calculation;
    ASSERT_EQ(S_OK, made->QueryInterface(IID_ICalculation, calculation.OutVoid()));
    EXPECT_EQ(E_INVALIDARG, calculation->SetSettings(texts.Get(), 0xFFFF));
    ComRef<IHostChannelCalcPart> part;
    EXPECT_EQ(S_OK, made->QueryInterface(IID_IHostChannelCalcPart, part.OutVoid()));
}

} // namespace

/*
 * Serves as the data source of a test record whose channels are computed from expressions. Each
 * way of adding a record goes through SetUp, which stores the expressions, rates and tick count,
 * and then StartSampling; the ticks and FinishRecord follow in AddRecord or come from the caller.
 * The host calls back through GetChannelData, which builds a formula source from what SetUp
 * stored, so the lists must be in place before sampling starts.
 */
#include "selfcheck/FormulaDataAdder.h"

#include "hostclient/HostAccessors.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/ICalcEnum.h"
#include "platform/hostapi/ICalcEnumClass2.h"
#include "platform/hostapi/IEnumFloatEx.h"
#include "platform/hostapi/IHostDataFile.h"
#include "selfcheck/TestCheck.h"

#include <algorithm>
#include <utility>

FormulaDataAdder::FormulaDataAdder(IUnknown* dataObject) : DataAdderBase(dataObject)
{
    InternalAddRef(); // the maker's
    mTicks = 10240;
}

void FormulaDataAdder::SetUp(const std::vector<std::wstring>& expressions, int ticks,
                             std::vector<double> rates)
{
    mExpressions = expressions;
    mSampleRates = std::move(rates);
    // One rate per expression, checked before the default channel goes in: GetChannelData indexes
    // both lists with the same channel number.
    TestCheck(mExpressions.size() == mSampleRates.size());
    const size_t given = mExpressions.size();
    if (mExpressions.empty()) {
        mExpressions.push_back(L"1");
        mSampleRates.push_back(1000.0);
    }
    mTicks = ticks;
    // Every given channel is sampled unless a choice was made before.
    if (mChannels.IsEmpty())
        mChannels.SetFirst(static_cast<uint32_t>(given));
    // Ticks run at the fastest channel's rate: 250 and 1000 give 1000. The list can't be empty
    // here, as an empty one has just received the default rate.
    mTickRate = *std::max_element(mSampleRates.begin(), mSampleRates.end());
}

void FormulaDataAdder::AddRecord(const std::vector<std::wstring>& expressions, int ticks,
                                 std::vector<double> rates, double startTime)
{
    StartRecord(expressions, ticks, std::move(rates), startTime);
    AddTicks(mTicks);
    FinishRecord();
}

void FormulaDataAdder::AddRecord(const std::vector<std::wstring>& expressions, int ticks, double rate,
                                 double startTime)
{
    // Without expressions this vector is empty too, so SetUp's size check holds and its default of
    // 1000 applies, not rate.
    AddRecord(expressions, ticks, std::vector<double>(expressions.size(), rate), startTime);
}

void FormulaDataAdder::StartRecord(const std::vector<std::wstring>& expressions, int ticks,
                                   std::vector<double> rates, double startTime)
{
    SetUp(expressions, ticks, std::move(rates));
    StartSampling(startTime);
}

void FormulaDataAdder::StartRecord(const std::vector<std::wstring>& expressions, int ticks, double rate,
                                   double startTime)
{
    StartRecord(expressions, ticks, std::vector<double>(expressions.size(), rate), startTime);
}

HRESULT FormulaDataAdder::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // Both ids give the same pointer, as COM demands for an object's identity.
    if (iid == IID_IUnknown || iid == IID_IDrevikDataSource) {
        *object = static_cast<IDrevikDataSource*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG FormulaDataAdder::AddRef()
{
    return InternalAddRef();
}

ULONG FormulaDataAdder::Release()
{
    return ReleaseHeapObject();
}

HRESULT FormulaDataAdder::GetChannelData(LONG, LONG chan, IUnknown** samples)
{
    // Cleared first, so a failure further down leaves the caller with null and not a stray
    // pointer.
    if (samples)
        *samples = nullptr;
    return CallFromHost([&] {
        ComRef<IHostDataFile> file;
        if (mDataObject)
            mDataObject->QueryInterface(IID_IHostDataFile, file.OutVoid());
        TestCheck(ObjectFactoryAccessor::Get(), L"HUX.DLL couldnt be loaded?");

        ComRef<ICalcEnumClass2> sourceClass;
        ObjectFactoryAccessor::Get()->GetObject(GetFormulaSourceTypeId(), IID_ICalcEnumClass2,
                                                sourceClass.OutVoid());
        TestCheck(sourceClass);
        ComRef<ICalcEnum> source;
        sourceClass->CreateEnum(file.Get(), source.Out());
        sourceClass.Reset();
        TestCheck(source);

        const bool known = chan >= 0 && static_cast<size_t>(chan) < mExpressions.size();
        const KVT::String expression(known ? mExpressions[static_cast<size_t>(chan)].c_str() : L"0");
        long flags = 0;
        source->SetArgumentText(expression.GetInterface(), &flags);
        TestCheck(chan >= 0);
        TestCheck(chan < (TChanIndex)(mSampleRates.size()));

        // The fifth argument is the time between samples: a rate of 1000 gives 0.001. The two
        // checks above keep the index in range.
        source->Initialise(0, 0, nullptr, nullptr, 1.0 / mSampleRates[static_cast<size_t>(chan)], 0);
        source->SetStartPosition(0);
        ComRef<IEnumFloatEx> reader;
        source->QueryInterface(IID_IEnumFloatEx, reader.OutVoid());
        // Detach passes the reader's reference on to the caller; without samples the reader gives
        // it up itself.
        if (samples)
            *samples = reader.Detach();
    });
}

#include "document/ChanCalc.h"

#include "base/ScopeExit.h"
#include "base/XKVT.h"
#include "document/ChanCalcRunValues.h"
#include "document/ChanCalcSettings.h"
#include "document/DrevikDataChildData.h"
#include "document/ExpressionBuilder.h"
#include "document/NXDoc.h"
#include "document/ParamTable.h"
#include "document/ParamUnits.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"
#include "hostclient/DocumentHelpers.h"
#include "hostclient/HostAccessors.h"
#include "hostclient/OwnObject.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICalcEnum.h"
#include "platform/hostapi/ICalcEnumClass2.h"
#include "platform/hostapi/IHostDocumentInfo.h"
#include "platform/hostapi/IHostRecordData.h"
#include "base/StringStream.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace NX::ChanCalc {

namespace {

// Ends nearer than this part of their size are one value, spread apart by as much each way:
// a part, not a gap in the channel's unit, which in amperes would be millions of pA.
constexpr float kEqualScalePart = 1e-5f;
constexpr float kScaleLimit = 1e24f;
constexpr double kLargestScale = 3.4028234663852886e38;
// The source list's entry: the measurement chain's host object, as a formula source.
constexpr ULONG kSourceKind = 0x80001004u;
constexpr ULONG kSourceFlags = 0x40000000u;

float ClampScaleEnd(float value)
{
    if (std::isnan(value))
        return kScaleLimit;
    return std::clamp(value, -kScaleLimit, kScaleLimit);
}

// The analysis settings of a data file, or null.
Doc::SettingsCollection* FileSettings(IHostDataFile* dataFile)
{
    Doc::DrevikDataChildData* child = Doc::DrevikDataChildData::GetOrCreate(dataFile);
    return child ? child->mSettings.get() : nullptr;
}

bool IsParamId(int32_t id)
{
    return id >= 0 && id < Doc::kParamIdCount;
}

} // namespace

OutputScale ComputeOutputScale(float top, float bottom, double unitSize)
{
    const float size = std::max(std::fabs(top), std::fabs(bottom));
    if (std::fabs(top - bottom) <= kEqualScalePart * size) {
        // Both 0: one of the units the channel is shown in each way.
        const float gap = size > 0.0f ? kEqualScalePart * size : static_cast<float>(unitSize);
        top += gap;
        bottom -= gap;
    }
    top = ClampScaleEnd(top);
    bottom = ClampScaleEnd(bottom);
    float range = top - bottom;
    // Both ends clamped onto one bound (or both not numbers) leave no range to divide by:
    // the widest one keeps every count finite.
    if (!std::isfinite(range) || range == 0.0f)
        range = std::numeric_limits<float>::max();
    double scale = static_cast<float>(range / static_cast<float>(kSampleSpan));
    if (!std::isfinite(scale) || scale == 0.0)
        scale = kLargestScale;
    const double offset = -(-kSampleHalfSpan - static_cast<double>(bottom) * kSampleSpan / range);
    return {scale, offset};
}

Calc::Calc(IUnknown* owner, IUnknown* host, LONGLONG channel) : ChannelCalcBase(owner, host, channel)
{
    if (mHostCalculation) {
        ComRef<IUnknown> document;
        mHostCalculation->GetDocument(document.Out());
        ComRef<IHostDrevikDocument> face;
        if (document && SUCCEEDED(document->QueryInterface(IID_IHostDrevikDocument, face.OutVoid())))
            mHostDocument = face.Get(); // the host keeps its document while the calculation lives
    }
}

Calc::~Calc() = default;

int32_t Calc::ChannelIndex() const
{
    return ReferenceIndex(mChannel);
}

HRESULT Calc::Begin(LONG hostValue, void*, IUnknown** output, HostCalcRange* range, LONGLONG hostValue64,
                    LONG* result)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (output)
            *output = nullptr;
        mOutput.Reset();
        HRESULT hr = E_FAIL;
        if (mHostCalculation)
            hr = mHostCalculation->CreateOutput(
                &mDescription, KVT::String(mUnits.GetUnit().c_str()).GetInterface(), 0, 0, mOutput.Out());
        if (output && mOutput)
            mOutput.CopyTo(output);
        if (range)
            *range = HostCalcRange{1, 1, 0.0};
        if (mRecordData)
            mRecordData->BeginCalcRead(0, hostValue, hostValue64);
        if (result)
            *result = 0;
        return hr;
    });
}

HRESULT Calc::SetSettings(IPersistObject* settings)
{
    return KVT::CallAtBoundary([&]() -> HRESULT { return ApplySettings(settings); });
}

HRESULT Calc::ApplySettings(IPersistObject* settings)
{
    Doc::DrevikDataChildData* child = Doc::DrevikDataChildData::GetOrCreate(mDataFile);
    // The dialog began an update for the automatic scaling it asked for: it ends here on every
    // path, a refused attach or a throw as well, and whatever the host's flag says by now, so
    // that the host never stays in update mode.
    const KVT::ScopeExit endPendingUpdate([&]() noexcept {
        if (child && (child->mFlags & Doc::DrevikDataChildData::kAutoScalePending)) {
            child->mFlags &= ~Doc::DrevikDataChildData::kAutoScalePending;
            if (mHostDocument)
                mHostDocument->EndUpdate(0);
        }
    });

    // Settings of the module's own class are copied; anything else (none, or an object the
    // module did not make, which is never read) gives the defaults.
    mCalcSettings =
        ComRef<SettingsCOM>::Adopt(new SettingsCOM(OwnObject<SettingsCOM>(settings), ChannelIndex()));
    const Doc::SettingsCollection* analysis = child ? child->mSettings.get() : nullptr;

    mTypeId = GetFormulaSourceTypeId();
    if (mHostPart) {
        ComRef<ICalcEnumClass2> formulas;
        if (IObjectFactory* factory = ObjectFactoryAccessor::Get())
            factory->GetObject(mTypeId, IID_ICalcEnumClass2, formulas.OutVoid());
        if (formulas) {
            ComRef<ICalcEnum> enumerator;
            formulas->CreateEnum(mDataFile, enumerator.Out());
            // Over an analysis the channel reads the run's own values where it has them.
            if (enumerator && analysis && IsParamId(mCalcSettings->mParam))
                enumerator = ComRef<ICalcEnum>::Adopt(
                    new RunValuesEnum(enumerator.Get(), mDataFile, mCalcSettings->mParam));
            mHostPart->SetSource(mOwner, mChannel, mHostCalculation, enumerator.Get());
        }
    }

    // An id outside the parameter table has no unit.
    mUnits = KVT::PrefixedUnit();
    if (analysis) {
        // The source's unit as the document reads it (the title's text is the channel's name).
        KVT::PrefixedUnit source;
        GetChannelUnitsText(mDataFile, analysis->GetCurrentChannel(), 0, source, false);
        if (IsParamId(mCalcSettings->mParam))
            mUnits = Doc::GetParamUnits(source, mCalcSettings->mParam);
    }
    const OutputScale scale = ComputeOutputScale(mCalcSettings->mTop, mCalcSettings->mBottom,
                                                 std::pow(10.0, KVT::PrefixExponent(mUnits.GetPrefix())));
    mDescription = ChannelCalcDescription{};
    mDescription.scale = scale.scale;
    mDescription.offset = scale.offset;
    mDescription.decimals = mCalcSettings->mDecimals;
    if (analysis)
        mDescription.prefixCode = mUnits.GetPrefixCode();
    mOutput.Reset();

    if (mHostPart) {
        std::vector<HostFormulaSource> sources;
        GetSourceList(sources, mDataFile);
        const double pair[2] = {1.0 / scale.scale, -(scale.offset * scale.scale)};
        mHostPart->SetSourceList(static_cast<LONG>(sources.size()), sources.data(), pair);
        KVT::String text;
        GetSelectorText(mCalcSettings->mParam, text, mDataFile);
        mHostPart->SetFormula(text.GetInterface(), kCalcFormulaFlags);
    }

    HRESULT hr = E_FAIL;
    if (mHostCalculation) {
        ComRef<IUnknown> counts;
        QueryInterface(IID_IHostCalcCounts, counts.OutVoid());
        hr = mHostCalculation->Attach(mChannel, kCalcFormulaFlags, counts.Get());
    }
    return hr;
}

HRESULT Calc::GetSettings(IPersistObject** settings)
{
    if (!settings)
        return E_POINTER;
    *settings = nullptr;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        *settings = ComRef<SettingsCOM>::Adopt(new SettingsCOM(mCalcSettings.Get(), ChannelIndex())).Detach();
        return S_OK;
    });
}

HRESULT Calc::GetFlags(LONG* flags)
{
    if (!flags)
        return E_POINTER;
    *flags = kCalcFlags;
    return S_OK;
}

HRESULT Calc::GetValue(LONG* value)
{
    if (value)
        *value = 0;
    return E_NOTIMPL;
}

KVT::String Calc::MakeTitle() const
{
    const int32_t param = mCalcSettings ? mCalcSettings->mParam : SettingsCOM().mParam;
    KVT::String name(L"?");
    KVT::String channelTitle;
    if (const Doc::SettingsCollection* analysis = FileSettings(mDataFile)) {
        name = analysis->GetParamTable().GetShortName(analysis->GetAnalysisType(), param);
        if (mRecordData) {
            KVT::StringOutParam out(channelTitle);
            mRecordData->GetReferenceText(static_cast<LONG>(kRefKindChannel), analysis->GetCurrentChannel(),
                                          0, out);
        }
    }
    KVT::OStringStream title;
    title << L"Norvex, " << name;
    if (channelTitle.Length() > 0)
        title << L" of " << channelTitle;
    return title.GetString();
}

HRESULT Calc::GetTitle(LONG, IAutoKVTString** title)
{
    if (!title)
        return E_POINTER;
    *title = nullptr;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        *title = MakeTitle().GetInterfaceAddRef();
        return S_OK;
    });
}

bool IsChannelFree(IUnknown* hostDocument, int32_t channel)
{
    const ComRef<Doc::NXDoc> document = Doc::FindNXDoc(hostDocument);
    if (!document)
        return true;
    // A source computed from the channel would make the calculation read itself as well.
    const int32_t source = document->GetSettings().GetCurrentChannel();
    return source != channel && !IsComputedFrom(hostDocument, source, channel);
}

void GetSelectorText(int32_t paramId, KVT::String& text, IHostDataFile* dataFile)
{
    text = KVT::String(L"99");
    const Doc::SettingsCollection* analysis = FileSettings(dataFile);
    if (!analysis)
        return;
    ExpressionBuilder builder(*analysis, dataFile, text, ExpressionBuilder::kCalculationText);
    builder.BuildSelector(paramId, text);
}

void GetSourceList(std::vector<HostFormulaSource>& list, IHostDataFile* dataFile)
{
    list.clear();
    if (const Doc::SettingsCollection* analysis = FileSettings(dataFile))
        list.push_back({analysis->GetLongValue(Doc::Id::kCalculationObject), kSourceKind, kSourceFlags});
}

} // namespace NX::ChanCalc

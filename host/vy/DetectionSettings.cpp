/*
 * Puts one set of detection values behind COM methods, as text, as numbered parameters and as the
 * expression a detector is run with. The methods share mValues: SetText, SetParam, CopyFrom and
 * Reset change it, and the rest mostly read it. Another settings object is read only through its
 * own GetParam, so it need not be of this class. Values that are not valid can be stored, so
 * IsValid has to be asked separately. For downward cycles the channel is negated, and the
 * expression, label and range methods follow that choice.
 */
#include "host/vy/DetectionSettings.h"

#include "base/String.h"
#include "host/calc/Expression.h"
#include "host/vy/TextOut.h"

#include <cmath>

namespace Host::VY {

namespace {

// VARIANT_TRUE is -1 and not 1, so a plain bool does not do as the result.
short Flag(bool value)
{
    return value ? VARIANT_TRUE : 0;
}

// A whole number in range, or nothing: a channel or mark of 2.5 means nothing sensible.
bool WholeNumber(double value, double lowest, int32_t& out)
{
    // The range is checked before the cast because converting a double that does not fit is
    // undefined. A refused value leaves out untouched, which SetParam relies on when it passes a
    // member directly.
    if (!std::isfinite(value) || value != std::floor(value) || value < lowest || value > 2147483647.0)
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

// Takes exactly 0 or 1: 0.5, -1 and NaN are refused, not read as true.
bool FlagValue(double value, bool& out)
{
    if (value != 0.0 && value != 1.0)
        return false;
    out = value == 1.0;
    return true;
}

HRESULT PutSameUnit(IAutoKVTString* unit, IAutoKVTString** detectionUnit)
{
    return KVT::CallAtBoundary([&] { return PutText(KVT::String(unit).ToWString(), detectionUnit); });
}

} // namespace

ComRef<IVYDetectionSettings> DetectionSettings::Make(const DetectionValues& values)
{
    return ComRef<IVYDetectionSettings>::Adopt(new DetectionSettings(values));
}

std::wstring DetectionFunctionOf(DetectionFunction function, const std::wstring& channel)
{
    // The brackets negate the whole text: "ch0+ch1" becomes "-(ch0+ch1)" and not "-ch0+ch1".
    return function == DetectionFunction::Negative ? L"-(" + channel + L")" : channel;
}

std::wstring DetectorExpression(const std::wstring& source, const DetectionValues& values)
{
    // The last argument tells how the threshold is meant: ch0 with 3 in S.D. mode gives "vydetect(
    // ch0, 3, 1 )", and in absolute mode the 1 is a 0.
    return L"vydetect( " + source + L", " + Calc::FormatNumber(values.threshold) + L", " +
           (values.sdMode ? L"1" : L"0") + L" )";
}

std::wstring ThresholdLabel(const DetectionValues& values)
{
    return values.function == DetectionFunction::Negative ? L"M&inimum trough depth:"
                                                          : L"M&inimum peak height:";
}

bool ReadValues(IVYDetectionSettings* settings, DetectionValues& values)
{
    if (!settings)
        return false;
    double p[6] = {};
    // The order here fixes what p[0] to p[5] mean below.
    const LONG indexes[6] = {kVYParamChannel,   kVYParamSDMode,     kVYParamFunction,
                             kVYParamThreshold, kVYParamPresetMark, kVYParamNegativeAllowed};
    for (int i = 0; i < 6; ++i)
        if (settings->GetParam(indexes[i], &p[i]) != S_OK)
            return false;
    DetectionValues read;
    bool negative = false;
    // A channel of -1 (none) passes, but a mark must be 0 or more. The threshold is taken
    // unchecked, even NaN, and left to IsValid.
    if (!WholeNumber(p[0], -1.0, read.channel) || !FlagValue(p[1], read.sdMode) ||
        !FlagValue(p[2], negative) || !WholeNumber(p[4], 0.0, read.presetMark) ||
        !FlagValue(p[5], read.negativeAllowed))
        return false;
    read.function = negative ? DetectionFunction::Negative : DetectionFunction::Channel;
    read.threshold = p[3];
    // Written only once every parameter has passed, so a refusal leaves the caller's values as
    // they were.
    values = read;
    return true;
}

HRESULT DetectionSettings::GetText(IAutoKVTString** text)
{
    return KVT::CallAtBoundary([&] { return PutText(ToText(mValues), text); });
}

HRESULT DetectionSettings::SetText(IAutoKVTString* text)
{
    const HRESULT hr = KVT::CallAtBoundary([&] {
        // FromText starts from a fresh set, so keys missing from the text get their defaults and
        // not the values held before.
        const auto read = FromText(KVT::String(text).ToWString());
        if (read)
            mValues = *read;
        return read ? S_OK : E_INVALIDARG;
    });
    if (hr != S_OK) {
        // Not ours: the defaults with no threshold, so that nobody detects with it unseen.
        mValues.Reset();
        // NaN fails every range check, so IsValid says no and GetDetectorExpression returns E_FAIL
        // until a finite threshold is set.
        mValues.threshold = std::nan("");
    }
    return hr;
}

HRESULT DetectionSettings::Clone(IVYDetectionSettings** copy)
{
    if (!copy)
        return E_POINTER;
    *copy = nullptr;
    return KVT::CallAtBoundary([&] { *copy = new DetectionSettings(mValues); });
}

HRESULT DetectionSettings::Reset()
{
    mValues.Reset();
    return S_OK;
}

HRESULT DetectionSettings::IsValid(short* valid)
{
    if (!valid)
        return E_POINTER;
    *valid = Flag(mValues.IsValid());
    return S_OK;
}

HRESULT DetectionSettings::CopyFrom(IVYDetectionSettings* other, LONG mask)
{
    DetectionValues from;
    if (!other)
        return E_POINTER;
    if (!ReadValues(other, from))
        return E_INVALIDARG;
    // kVYCopyValues leaves this object's preset mark alone; any other mask takes the mark too.
    mValues.CopyDetection(from, mask != kVYCopyValues);
    return S_OK;
}

HRESULT DetectionSettings::GetParam(LONG index, double* value)
{
    if (!value)
        return E_POINTER;
    switch (index) {
    case kVYParamChannel:
        *value = mValues.channel;
        return S_OK;
    case kVYParamSDMode:
        *value = mValues.sdMode ? 1.0 : 0.0;
        return S_OK;
    case kVYParamFunction:
        *value = static_cast<double>(mValues.function);
        return S_OK;
    case kVYParamThreshold:
        *value = mValues.threshold;
        return S_OK;
    case kVYParamPresetMark:
        *value = mValues.presetMark;
        return S_OK;
    case kVYParamNegativeAllowed:
        *value = mValues.negativeAllowed ? 1.0 : 0.0;
        return S_OK;
    default:
        *value = 0.0;
        return E_INVALIDARG;
    }
}

HRESULT DetectionSettings::SetParam(LONG index, double value)
{
    bool flag = false;
    switch (index) {
    case kVYParamChannel:
        return WholeNumber(value, -1.0, mValues.channel) ? S_OK : E_INVALIDARG;
    case kVYParamSDMode:
        return FlagValue(value, mValues.sdMode) ? S_OK : E_INVALIDARG;
    case kVYParamFunction:
        if (!FlagValue(value, flag))
            return E_INVALIDARG;
        mValues.function = flag ? DetectionFunction::Negative : DetectionFunction::Channel;
        return S_OK;
    case kVYParamThreshold:
        // Stored without a check, since the range depends on the mode, which may be set
        // afterwards.
        mValues.threshold = value;
        return S_OK;
    case kVYParamPresetMark:
        return WholeNumber(value, 0.0, mValues.presetMark) ? S_OK : E_INVALIDARG;
    case kVYParamNegativeAllowed:
        return FlagValue(value, mValues.negativeAllowed) ? S_OK : E_INVALIDARG;
    default:
        return E_INVALIDARG;
    }
}

HRESULT DetectionSettings::UsesChannelExpression(short* uses)
{
    if (!uses)
        return E_POINTER;
    *uses = Flag(Negative());
    return S_OK;
}

HRESULT DetectionSettings::PutFunctionOf(IAutoKVTString* channel, IAutoKVTString** text) const
{
    return KVT::CallAtBoundary([&] {
        return PutText(DetectionFunctionOf(mValues.function, KVT::String(channel).ToWString()), text);
    });
}

HRESULT DetectionSettings::GetChannelExpression(IAutoKVTString* key, IAutoKVTString** expression)
{
    return PutFunctionOf(key, expression);
}

HRESULT DetectionSettings::SourceChanged(LONG, const BYTE* source)
{
    return source ? S_OK : E_POINTER;
}

HRESULT DetectionSettings::SetSourceChannel(LONG, double channel)
{
    // Goes through SetParam, so -1 means no channel, while 2.5 or -2 is refused and the old
    // channel stays.
    return SetParam(kVYParamChannel, channel);
}

HRESULT DetectionSettings::GetDetectorExpression(IAutoKVTString* source, short sourceIsFunction, LONGLONG,
                                                 IAutoKVTString** expression)
{
    if (!expression)
        return E_POINTER;
    *expression = nullptr;
    return KVT::CallAtBoundary([&] {
        const std::wstring text = KVT::String(source).ToWString();
        if (text.empty())
            return E_INVALIDARG;
        if (!std::isfinite(mValues.threshold))
            return E_FAIL;
        // A source that is already the detection function must not be negated again. With downward
        // cycles and 3 S.D.s, "ch1" gives "vydetect( -(ch1), 3, 1 )", while "-(ch1)" flagged as a
        // function goes in as it stands.
        const std::wstring function = sourceIsFunction ? text : DetectionFunctionOf(mValues.function, text);
        return PutText(DetectorExpression(function, mValues), expression);
    });
}

HRESULT DetectionSettings::IsThresholdInSD(short* inSD)
{
    if (!inSD)
        return E_POINTER;
    *inSD = Flag(mValues.sdMode);
    return S_OK;
}

HRESULT DetectionSettings::GetThresholdLabel(IAutoKVTString** label)
{
    return KVT::CallAtBoundary([&] { return PutText(ThresholdLabel(mValues), label); });
}

HRESULT DetectionSettings::HasDetectionFunction(short* has)
{
    if (!has)
        return E_POINTER;
    *has = Flag(Negative());
    return S_OK;
}

HRESULT DetectionSettings::GetDetectionFunctionText(IAutoKVTString* channel, IAutoKVTString** text)
{
    const HRESULT hr = PutFunctionOf(channel, text);
    // S_FALSE tells the caller that the function is just the channel; the text is filled in all
    // the same. An error passes through unchanged.
    return hr == S_OK && !Negative() ? S_FALSE : hr;
}

// The negated channel has the channel's own unit: only its range is mirrored.
HRESULT DetectionSettings::GetDetectionUnits(IAutoKVTString* unit, LONG prefixCode,
                                             IAutoKVTString** detectionUnit, LONG* detectionPrefixCode)
{
    if (!detectionPrefixCode)
        return E_POINTER;
    *detectionPrefixCode = prefixCode;
    return PutSameUnit(unit, detectionUnit);
}

HRESULT DetectionSettings::MapUnitsText(IAutoKVTString* unit, wchar_t prefix, IAutoKVTString** detectionUnit,
                                        wchar_t* detectionPrefix)
{
    if (!detectionPrefix)
        return E_POINTER;
    *detectionPrefix = prefix;
    return PutSameUnit(unit, detectionUnit);
}

HRESULT DetectionSettings::MapRangeToDetection(LONG, double* first, double* second)
{
    if (!first || !second)
        return E_POINTER;
    if (Negative()) {
        // Negating reverses the order, so the ends are swapped to keep the lower one first: -80
        // and 20 become -20 and 80. The old first is saved because it is overwritten before second
        // is worked out.
        const double low = *first;
        *first = -*second;
        *second = -low;
    }
    return S_OK;
}

} // namespace Host::VY

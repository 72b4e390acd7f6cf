// The extension's detection-settings object: DetectionValues behind IVYDetectionSettings.
#pragma once

#include "host/com/ComObject.h"
#include "host/vy/DetectionValues.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IVYDetectionSettings.h"

namespace Host::VY {

// Keeps its settings in mValues alone, as a plain copy, so changing a clone does not touch the
// object it came from.
class DetectionSettings : public ComObject<IVYDetectionSettings>
{
public:
    // The values are taken without a check. With none given they are the defaults: channel 0,
    // upward cycles and 3 S.D.s.
    explicit DetectionSettings(const DetectionValues& values = {}) : mValues(values) {}

    // The returned reference adopts the new object, so the caller has nothing to release by hand.
    static ComRef<IVYDetectionSettings> Make(const DetectionValues& values = {});

    // A view into the object, not a copy: it shows later changes and must not be used once the
    // object is gone.
    const DetectionValues& Values() const { return mValues; }

    HRESULT STDMETHODCALLTYPE GetText(IAutoKVTString** text) override;
    // A refused text still changes the object: the threshold becomes NaN and the rest, except the
    // channel, goes back to the defaults.
    HRESULT STDMETHODCALLTYPE SetText(IAutoKVTString* text) override;
    HRESULT STDMETHODCALLTYPE Clone(IVYDetectionSettings** copy) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE IsValid(short* valid) override;
    // Leaves the object as it was when other is null or one of its parameters is refused.
    HRESULT STDMETHODCALLTYPE CopyFrom(IVYDetectionSettings* other, LONG mask) override;
    HRESULT STDMETHODCALLTYPE GetParam(LONG index, double* value) override;
    HRESULT STDMETHODCALLTYPE SetParam(LONG index, double value) override;
    HRESULT STDMETHODCALLTYPE UsesChannelExpression(short* uses) override;
    HRESULT STDMETHODCALLTYPE GetChannelExpression(IAutoKVTString* key, IAutoKVTString** expression) override;
    HRESULT STDMETHODCALLTYPE SourceChanged(LONG reserved, const BYTE* source) override;
    HRESULT STDMETHODCALLTYPE SetSourceChannel(LONG reserved, double channel) override;
    // Gives E_INVALIDARG for an empty source and E_FAIL for a threshold that is not finite. The
    // reference is not used.
    HRESULT STDMETHODCALLTYPE GetDetectorExpression(IAutoKVTString* source, short sourceIsFunction,
                                                    LONGLONG reference, IAutoKVTString** expression) override;
    HRESULT STDMETHODCALLTYPE IsThresholdInSD(short* inSD) override;
    HRESULT STDMETHODCALLTYPE GetThresholdLabel(IAutoKVTString** label) override;
    HRESULT STDMETHODCALLTYPE HasDetectionFunction(short* has) override;
    HRESULT STDMETHODCALLTYPE GetDetectionFunctionText(IAutoKVTString* channel,
                                                       IAutoKVTString** text) override;
    HRESULT STDMETHODCALLTYPE GetDetectionUnits(IAutoKVTString* unit, LONG prefixCode,
                                                IAutoKVTString** detectionUnit,
                                                LONG* detectionPrefixCode) override;
    HRESULT STDMETHODCALLTYPE MapUnitsText(IAutoKVTString* unit, wchar_t prefix,
                                           IAutoKVTString** detectionUnit, wchar_t* detectionPrefix) override;
    // Changes both numbers in place, and only for downward cycles. The prefix code plays no part,
    // since negating keeps the scale.
    HRESULT STDMETHODCALLTYPE MapRangeToDetection(LONG prefixCode, double* first, double* second) override;

private:
    bool Negative() const { return mValues.function == DetectionFunction::Negative; }
    // Shared by GetChannelExpression and GetDetectionFunctionText, so both give the same text and
    // differ in the return code alone.
    HRESULT PutFunctionOf(IAutoKVTString* channel, IAutoKVTString** text) const;

    DetectionValues mValues;
};

// The values of any settings object, read through its parameters; false when one is refused.
bool ReadValues(IVYDetectionSettings* settings, DetectionValues& values);

// The detection function of a channel's text: "-(" text ")" for downward cycles.
std::wstring DetectionFunctionOf(DetectionFunction function, const std::wstring& channel);

// The caption of the threshold's field.
std::wstring ThresholdLabel(const DetectionValues& values);

// "vydetect( S, k, m )".
std::wstring DetectorExpression(const std::wstring& source, const DetectionValues& values);

} // namespace Host::VY

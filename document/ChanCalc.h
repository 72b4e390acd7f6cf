// The "Norvex" channel calculation: a host channel that shows, for every detected peak, one
// measured parameter. The values come from the document's measurement chain through a
// selector expression that the host evaluates; the calculation tells the host how to scale
// them into its sample range.
#pragma once

#include "base/PrefixedUnit.h"
#include "base/String.h"
#include "hostclient/ChannelCalcBase.h"
#include "platform/hostapi/IHostDataFile.h"
#include "platform/hostapi/IHostDocument.h"

#include <cstdint>
#include <vector>

namespace NX::ChanCalc {

class SettingsCOM;

// The sample range the host maps a channel's scale onto: bottom to -32000, top to +32000.
inline constexpr double kSampleSpan = 64000.0;
inline constexpr double kSampleHalfSpan = 32000.0;
// The flags of the calculation: it shows values of events.
inline constexpr LONG kCalcFlags = 0x10000000;

// Scale and offset of the output description for a scale from bottom to top: a value v is
// the sample count v / scale - offset. Ends that are one value are spread apart by a part of
// their size, or by unitSize (the SI size of one unit the channel is shown in) when both are 0.
struct OutputScale
{
    double scale;
    double offset;
};
OutputScale ComputeOutputScale(float top, float bottom, double unitSize = 1.0);

class Calc : public ChannelCalcBase
{
public:
    // host: the host calculation the calculation is made for.
    Calc(IUnknown* owner, IUnknown* host, LONGLONG channel);
    ~Calc() override;

    // IChannelCalc
    HRESULT STDMETHODCALLTYPE Begin(LONG hostValue, void* unused, IUnknown** output, HostCalcRange* range,
                                    LONGLONG hostValue64, LONG* result) override;
    HRESULT STDMETHODCALLTYPE SetSettings(IPersistObject* settings) override;
    HRESULT STDMETHODCALLTYPE SetSettingsFor(LONG, IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSettings(IPersistObject** settings) override;
    HRESULT STDMETHODCALLTYPE GetFlags(LONG* flags) override;
    HRESULT STDMETHODCALLTYPE GetValue(LONG* value) override;
    HRESULT STDMETHODCALLTYPE GetTitle(LONG reserved, IAutoKVTString** title) override;
    HRESULT STDMETHODCALLTYPE Refresh() override { return S_OK; }

    // "Norvex, " and the parameter's short name, then " of " and the source channel's title
    // when it has one.
    KVT::String MakeTitle() const;
    const SettingsCOM* GetCalcSettings() const { return mCalcSettings.Get(); }
    const KVT::PrefixedUnit& GetUnits() const { return mUnits; }

    KVT::PrefixedUnit mUnits;
    IHostDrevikDocument* mHostDocument = nullptr; // no reference
    ComRef<SettingsCOM> mCalcSettings;

private:
    HRESULT ApplySettings(IPersistObject* settings);
    int32_t ChannelIndex() const;
};

// False when the analysis document on the host document has the channel as its source, or a
// source that the host computes from the channel.
bool IsChannelFree(IUnknown* hostDocument, int32_t channel);
// The selector expression of a parameter over the data file's measurement chain; "99" when
// the file has no analysis settings.
void GetSelectorText(int32_t paramId, KVT::String& text, IHostDataFile* dataFile);
// The host object that carries the measurement chain, as the one source of the selector;
// empty without analysis settings.
void GetSourceList(std::vector<HostFormulaSource>& list, IHostDataFile* dataFile);

} // namespace NX::ChanCalc

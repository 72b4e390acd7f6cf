// The detection settings of the host's sibling cycle-measuring extension: which channel it
// watches, the threshold and its mode, and the detection function. Slots 13 and 14 are the
// host's; the interface id and the other slots are the stand-in's.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/IKVTString.h"

// GetParam and SetParam indexes.
inline constexpr LONG kVYParamChannel = 0;     // source channel index (-1: none)
inline constexpr LONG kVYParamSDMode = 1;      // 1: threshold in S.D. of the record, 0: absolute
inline constexpr LONG kVYParamFunction = 2;    // 0: the channel itself, 1: its negative (downward cycles)
inline constexpr LONG kVYParamThreshold = 3;   // k in S.D. mode, else an SI value of the detection function
inline constexpr LONG kVYParamPresetMark = 14; // the preset the values came from, 0: the user's own
inline constexpr LONG kVYParamNegativeAllowed = 15; // 1: an absolute threshold may be 0 or below

// CopyFrom masks: the detection values only, or also the preset mark (any non-zero mask).
inline constexpr LONG kVYCopyValues = 0;
inline constexpr LONG kVYCopyWithPresetMark = 0xFFFF;

// The longest text that SetText reads; a longer one is no text of the extension's.
inline constexpr size_t kVYMaxTextLength = 1024;

// Size of the source description that SourceChanged takes.
inline constexpr size_t kVYSourceBlockSize = 32;

// Flags are 16-bit: non-zero is true (the stand-in writes -1).
struct IVYDetectionSettings : public IUnknown
{
    // Slot 3: the settings as one line of text (key=value pairs).
    virtual HRESULT STDMETHODCALLTYPE GetText(IAutoKVTString** text) = 0;
    // Slot 4: reads a text of GetText. Any other text leaves the defaults with no valid
    // threshold (IsValid false) and answers E_INVALIDARG.
    virtual HRESULT STDMETHODCALLTYPE SetText(IAutoKVTString* text) = 0;
    // Slot 5: a new object with the same settings, channel and preset mark.
    virtual HRESULT STDMETHODCALLTYPE Clone(IVYDetectionSettings** copy) = 0;
    // Slot 6: every detection value back to its default; the channel stays.
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    // Slot 7
    virtual HRESULT STDMETHODCALLTYPE IsValid(short* valid) = 0;
    // Slot 8: takes the other's detection values (kVYCopyValues), or those and its preset mark
    // (kVYCopyWithPresetMark); never its channel.
    virtual HRESULT STDMETHODCALLTYPE CopyFrom(IVYDetectionSettings* other, LONG mask) = 0;
    // Slots 9 and 10: kVYParam indexes; E_INVALIDARG for any other index or a value the
    // parameter cannot take (a channel or mark that is not a whole number in range, a flag
    // other than 0 or 1). The threshold takes any value; IsValid judges it.
    virtual HRESULT STDMETHODCALLTYPE GetParam(LONG index, double* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetParam(LONG index, double value) = 0;
    // Slot 11: true when the extension detects on an expression of the channel (its
    // detection function) instead of the channel itself.
    virtual HRESULT STDMETHODCALLTYPE UsesChannelExpression(short* uses) = 0;
    // Slot 12: the detection function of a channel's key text ("-(ch1)"), or the key text
    // unchanged without a function.
    virtual HRESULT STDMETHODCALLTYPE GetChannelExpression(IAutoKVTString* key,
                                                           IAutoKVTString** expression) = 0;
    // Slot 13: the source channel changed; source is a 32-byte description of it (zeros when
    // the caller knows nothing more). The stand-in keeps nothing that depends on the source's
    // data, so it only checks the arguments.
    virtual HRESULT STDMETHODCALLTYPE SourceChanged(LONG reserved, const BYTE* source) = 0;
    // Slot 14: the channel index, as a double.
    virtual HRESULT STDMETHODCALLTYPE SetSourceChannel(LONG reserved, double channel) = 0;
    // Slot 15: the expression of the extension's detector over source:
    // "vydetect( S, k, m )". sourceIsFunction: source already names the detection function
    // (a host object holding GetChannelExpression's text), else it is the channel and the
    // detection function is applied to it. reference: the host's {number, kind} of what
    // source names; the text alone is written. E_FAIL while the threshold is not a number.
    virtual HRESULT STDMETHODCALLTYPE GetDetectorExpression(IAutoKVTString* source, short sourceIsFunction,
                                                            LONGLONG reference,
                                                            IAutoKVTString** expression) = 0;
    // Slot 16
    virtual HRESULT STDMETHODCALLTYPE IsThresholdInSD(short* inSD) = 0;
    // Slot 17: the caption of the threshold's field, with its mnemonic.
    virtual HRESULT STDMETHODCALLTYPE GetThresholdLabel(IAutoKVTString** label) = 0;
    // Slot 18
    virtual HRESULT STDMETHODCALLTYPE HasDetectionFunction(short* has) = 0;
    // Slot 19: the detection function of a channel's text; S_FALSE and the text unchanged
    // without one.
    virtual HRESULT STDMETHODCALLTYPE GetDetectionFunctionText(IAutoKVTString* channel,
                                                               IAutoKVTString** text) = 0;
    // Slot 20: the unit and prefix code of the detection function for a source unit and its
    // prefix code (1 none, 2 a, 3 f, 4 p, 5 n, 6 u, 7 m, 9 k, 10 M, 11 G).
    virtual HRESULT STDMETHODCALLTYPE GetDetectionUnits(IAutoKVTString* unit, LONG prefixCode,
                                                        IAutoKVTString** detectionUnit,
                                                        LONG* detectionPrefixCode) = 0;
    // Slot 21: the same by prefix letter (0 for none).
    virtual HRESULT STDMETHODCALLTYPE MapUnitsText(IAutoKVTString* unit, wchar_t prefix,
                                                   IAutoKVTString** detectionUnit,
                                                   wchar_t* detectionPrefix) = 0;
    // Slot 22: a range of the source (first lowest, second highest) mapped to the detection
    // function's, in place.
    virtual HRESULT STDMETHODCALLTYPE MapRangeToDetection(LONG prefixCode, double* first, double* second) = 0;
};
// {59DD1B1F-BA9F-4793-8241-835FAD6BE9F1}
NORVEX_HOSTAPI_IID(IVYDetectionSettings, 0x59DD1B1F, 0xBA9F, 0x4793, 0x82, 0x41, 0x83, 0x5F, 0xAD, 0x6B, 0xE9,
                   0xF1)

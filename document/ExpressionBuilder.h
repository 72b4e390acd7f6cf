// Writes an analysis as an expression of the host's language from the settings: the
// detector, the response detector around a stimulus detector, the measurement chain around a
// detector, and the selector that makes one value of the chain. Function names are written
// in lower case; numbers as ExpressionNumber writes them.
#pragma once

#include "base/String.h"
#include "platform/hostapi/IVYDetectionSettings.h"

#include <cstdint>
#include <ostream>

namespace NX {

namespace Doc {
class SettingsCollection;
}

// The analysed stretch as the settings hold it.
struct AnalysisRegion
{
    int32_t mStartTick = 0;
    int32_t mStartRecord = 0;
    int32_t mEndTick = 0;
    int32_t mEndRecord = 0;
};

// All 0 while no analysis is stored (setting 2012), else settings 2005 to 2008 (-1 unset).
AnalysisRegion GetAnalysisRegion(const Doc::SettingsCollection& settings);

// A host formula object as the settings name it.
struct HostObjectRef
{
    int32_t mNumber = -1;
    int32_t mKind = 4;

    LONGLONG ToReference() const;
};

class ExpressionBuilder
{
public:
    enum Mode : int32_t {
        kBuildDetector = 0,   // text becomes BuildDetector's
        kDetectorText = 1,    // text becomes the host's text of the detector object
        kCalculationText = 2, // text becomes the host's text of the calculation object
    };

    // document: what answers the host's document information (the data file); may be null,
    // not owned. In modes 1 and 2 the text stays as given when the host does not answer.
    ExpressionBuilder(const Doc::SettingsCollection& settings, IUnknown* document, KVT::String& text,
                      int32_t mode);
    virtual ~ExpressionBuilder();
    ExpressionBuilder(const ExpressionBuilder&) = delete;
    ExpressionBuilder& operator=(const ExpressionBuilder&) = delete;

    // The detector of the analysis type and stimulus method; "77" (mFailed) when there is none.
    void BuildDetector(KVT::String& text);
    // The detector over the sibling extension's events for the source channel:
    // "pvc( C, D, R )", D being the detection settings' own detector text. False, and the
    // text unchanged, without detection settings or when they give no text.
    bool BuildCycleDetector(IVYDetectionSettings* detectionSet, KVT::String& text);
    // Evoked Response: the response detector around a stimulus detector's text.
    void BuildStimulusDetector(KVT::String& text);
    // The measurement chain around a detector's text.
    virtual void BuildCalculation(KVT::String& text);
    // The value of one parameter of a chain's text.
    void BuildSelector(int32_t paramId, KVT::String& text);

    bool mFailed = false;
    int32_t mAnalysisType = 0;
    const Doc::SettingsCollection* mSettings;
    KVT::String mDefaultText;
    AnalysisRegion mRegion;
    int32_t mSourceChannel = 0;
    HostObjectRef mDetectorObject;
    HostObjectRef mTickSourceObject;
    HostObjectRef mCalculationObject;
    IUnknown* mDocument;

private:
    // The pieces every text is made of: the source channel ("ch1"), the region's four
    // limits, and the host's text of the tick-source object.
    void WriteChannel(std::wostream& out) const;
    void WriteRegion(std::wostream& out) const;
    KVT::String TickSourceText() const;
};

} // namespace NX

// The detection previews of the Detector pages: the source channel and the events the current
// settings detect. The preview runs no detector: it writes the detection as expressions of the
// host, installs them on the analysis document's two formula objects (settings 2023 and 2024)
// and draws those objects, which the host evaluates. It rebuilds its drawers only when the
// expressions, the channel or its unit changed.
#pragma once

#include "base/String.h"
#include "platform/hostapi/IHostDocument.h"
#include "traceplot/PreviewPaneBase.h"

#include <cstdint>

namespace NX {

namespace Doc {
class SettingsCollection;
}

// What the preview shows, compared as a whole to decide whether it must be rebuilt.
struct PreviewSourceDescription
{
    int32_t kind = 0; // 1 once built
    int32_t channel = 0;
    KVT::String functionText;
    KVT::String detectorText;
    KVT::String unitText;
    wchar_t unitPrefix = 0;

    bool operator==(const PreviewSourceDescription& other) const;
    // The prefix letter followed by the unit text.
    KVT::String PrefixedUnitText() const;
};

class NXPreviewBase : public ExtLib::PreviewPaneBase
{
public:
    // The source trace's colour without a host document to ask.
    static constexpr COLORREF kSourceColour = RGB(255, 0, 128);
    static constexpr LONG kSourceChannelKind = 0x40000000;
    static constexpr LONG kUnitTitleFlags = 0x40002000;

    // hostDocument, dataObject: may be null, not owned. settings: the dialog's copy, not owned.
    NXPreviewBase(IHostDrevikDocument* hostDocument, IUnknown* dataObject, OWL::TWindow* parent,
                  Doc::SettingsCollection* settings);
    ~NXPreviewBase() override;

    // Auto-scales an axis (0: the source's, else the detection function's) from the default
    // range for it.
    HRESULT ApplyAxisRange(int axis, const double* range) override;
    // range: the given range (returned unchanged) or null; out: top first, bottom second.
    virtual void GetDefaultAxisRange(bool detection, const double* range, double out[2]);
    // A data range (top first) widened by a twentieth of its span at each end, so that the
    // highest and lowest samples are not drawn on the lane's edges; a range that is not one
    // is left as it is.
    static void AddAxisMargin(double range[2]);
    virtual void SetAxisUnits(bool source, bool detection) = 0;
    // Installs the function and detector texts on the formula objects of dataFile.
    virtual void InstallExpressions(IUnknown* dataFile) = 0;

    // Live sampling of the preview's data pane stops; true when it was sampling.
    bool StopSampling();
    void RestartSampling();

    const PreviewSourceDescription& GetDescription() const { return mDescription; }
    bool IsSourceValid() const { return mSourceValid; }
    LONGLONG GetFunctionObject() const { return mFunctionObject; }
    LONGLONG GetEventObject() const { return mEventObject; }
    COLORREF GetSourceColour() const { return mSourceColour; }
    int GetRebuildCount() const { return mRebuilds; }

protected:
    // The channel, its unit in the preview's block and the source-valid flag; the texts empty.
    PreviewSourceDescription ReadSource();
    // Keeps next and answers true when it differs from the stored description.
    bool TakeDescription(PreviewSourceDescription next);
    // Drawers of the grid and the source trace, with the expressions installed first.
    void Rebuild();
    // The expressions installed on the preview's data file and on the live data's, sampling
    // stopped meanwhile.
    void InstallOnData();
    // Installs text with unit on a formula object; true when the host took it.
    bool Install(IUnknown* dataFile, const KVT::String& text, const KVT::String& unit, LONGLONG object);
    LONGLONG SourceReference() const;
    void AddEventDrawers();
    // The unit prefix of an axis (a host prefix code).
    void SetAxisPrefix(int axis, int code);

    IHostDrevikDocument* mHostDocument;
    IUnknown* mDataObject;
    Doc::SettingsCollection* mSettings;
    PreviewSourceDescription mDescription;
    LONGLONG mFunctionObject;
    LONGLONG mEventObject;
    bool mSourceValid = false;
    COLORREF mSourceColour = kSourceColour;
    int mRebuilds = 0;
};

} // namespace NX

// The base of the settings dialog's detection previews: a preview data window over a
// placeholder control of a dialog, showing one record of the source channel at a given zoom,
// on which the derived previews draw their events. The window must go before its parent's
// window object (the preview pane deletes it).
#pragma once

#include "platform/hostapi/ComRef.h"
#include "platform/owl/Window.h"
#include "traceplot/DataWin.h"

namespace ExtLib {

class PreviewPaneBase
{
public:
    // The placeholder control the preview lies over.
    static constexpr int kPlaceholderId = 1053;
    static constexpr int32_t kMinChannelCount = 16;

    PreviewPaneBase() = default;
    virtual ~PreviewPaneBase();
    PreviewPaneBase(const PreviewPaneBase&) = delete;
    PreviewPaneBase& operator=(const PreviewPaneBase&) = delete;

    // The derived preview's update.
    virtual HRESULT UpdatePreview() = 0;
    virtual void ShowOverlay(bool show);
    // axis 0: the first value axis, any other the second; range null: none.
    virtual HRESULT ApplyAxisRange(int axis, const double* range);
    virtual HRESULT SetAxisRange(int axis, const double* range);

    // Any of them may be null; an existing parent window gets the preview window at once.
    void Init(IUnknown* document, IUnknown* previewSource, OWL::TWindow* parent);
    void LoadDisplaySettings();
    void ShowRecord(LONG record);
    // position: tick offset low, record high; span in time units per division.
    void ZoomTo(LONGLONG position, double span);

    DrevikDraw::PreviewDataWinWButtons* GetPreviewWindow() const { return mPreviewWindow; }
    COLORREF GetBackground() const { return mBackground; }
    LONG GetPreviewValue() const { return mPreviewValue; }
    bool GetFlag() const { return mFlag != 0; }
    int32_t GetChannelCount() const { return mChannelCount; }
    int32_t GetCurrentRecord() const { return mCurrentRecord; }
    IUnknown* GetOverlay() const { return mOverlay.Get(); }

protected:
    COLORREF mBackground = RGB(255, 255, 255);
    LONG mPreviewValue = 0;
    int32_t mFlag = 0;
    int32_t mChannelCount = 0;
    int32_t mCurrentRecord = 0;
    int32_t mReady = 0;
    DrevikDraw::PreviewDataWinWButtons* mPreviewWindow = nullptr; // owned
    OWL::TWindow* mParent = nullptr;
    ComRef<IUnknown> mDataProvider;
    IUnknown* mDocument = nullptr;
    IUnknown* mPreviewSource = nullptr;
    ComRef<IUnknown> mOverlay;

private:
    void DestroyPreviewWindow();
    void AttachRecordingOverlay();
};

} // namespace ExtLib

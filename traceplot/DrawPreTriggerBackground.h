// The diagonal hatch laid over the part of the current record before its trigger: a
// monochrome tile one hatch period wide, built once per height and tiled with its phase
// following the position, so that the hatch moves with the data.
#pragma once

#include "platform/owl/DC.h"
#include "platform/owl/UniqueHandle.h"

namespace DrevikDraw {

class DrawPreTriggerBackgroundBase
{
public:
    virtual ~DrawPreTriggerBackgroundBase() = default;
    virtual HRESULT BuildHatch(LONG ignored, int height) = 0;
    virtual HRESULT Prepare() = 0;
    // Hatches [left, right) of dc over the height built, from y 0; position is the pixel
    // position at left.
    virtual HRESULT DrawHatch(OWL::TDC& dc, LONGLONG position, int left, int right) = 0;
};

class DrawPreTriggerBackground : public DrawPreTriggerBackgroundBase
{
public:
    // The colour of the hatch lines (the nearest the DC has).
    static constexpr COLORREF kHatchColour = RGB(255, 239, 210);

    HRESULT BuildHatch(LONG ignored, int height) override;
    HRESULT Prepare() override;
    HRESULT DrawHatch(OWL::TDC& dc, LONGLONG position, int left, int right) override;

    int GetHeight() const { return mHeight; }
    int GetPeriod() const { return mPeriod; }

    // The memory DC through which every background of the process tiles its hatch.
    static HDC SharedDC();

private:
    int mHeight = 0;
    int mPeriod = 0;
    OWL::TGdiHandle<HBITMAP> mHatch;
};

} // namespace DrevikDraw

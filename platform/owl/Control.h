#pragma once
// A child control: made at a position by Create, or over a control of the parent dialog's
// template, found by its id and bound when the parent sets itself up. A control of a system
// class (or bound over a template's) is painted by that class; others paint through Paint.
// An owner-drawn control draws and measures its items in DrawItem and MeasureItem, to which its
// parent hands the owner-draw messages.
#include "platform/owl/Window.h"

namespace OWL {

class TControl : public TWindow
{
public:
    TControl(TWindow* parent, int id, LPCWSTR title, int x, int y, int w, int h, TModule* module = nullptr);
    TControl(TWindow* parent, int resourceId, TModule* module = nullptr);

protected:
    void EvPaint();
    // An item of this control: DrawItem; another window's: the window's own routing.
    void EvDrawItem(UINT ctrlId, const DRAWITEMSTRUCT& drawInfo);
    void EvMeasureItem(UINT ctrlId, MEASUREITEMSTRUCT& measureInfo);
    virtual void DrawItem(const DRAWITEMSTRUCT& drawInfo);
    virtual void MeasureItem(MEASUREITEMSTRUCT& measureInfo);

    DECLARE_RESPONSE_TABLE(TControl);
};

} // namespace OWL

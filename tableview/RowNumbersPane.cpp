#include "tableview/RowNumbersPane.h"

#include "tableview/GridControl.h"
#include "tableview/GridPane.h"

#include "base/StringStream.h"
#include "platform/owl/PaintDC.h"
#include "platform/owl/SavedDC.h"

#include <algorithm>

namespace TVF_Grid {

// clang-format off
DEFINE_RESPONSE_TABLE1(RowNumbersPane, OWL::TWindow)
    EV_WM_PAINT,
    EV_WM_ERASEBKGND,
    EV_WM_SETFOCUS,
    EV_WM_KILLFOCUS,
END_RESPONSE_TABLE;
// clang-format on

namespace {

constexpr LONG kStyleLeftAligned = 0x1;

// The raised edge of a row-number box, inside its rectangle.
void DrawRaisedEdge(OWL::TDC& dc, const OWL::TRect& r)
{
    const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF dark = ::GetSysColor(COLOR_BTNSHADOW);
    dc.FillSolidRect(OWL::TRect(r.left, r.top, r.right, r.top + 1), light);
    dc.FillSolidRect(OWL::TRect(r.left, r.top, r.left + 1, r.bottom), light);
    dc.FillSolidRect(OWL::TRect(r.left, r.bottom - 1, r.right, r.bottom), dark);
    dc.FillSolidRect(OWL::TRect(r.right - 1, r.top, r.right, r.bottom), dark);
}

} // namespace

RowNumbersPane::RowNumbersPane(GridControl& grid, GridPane& pane)
    : OWL::TWindow(&grid), mGrid(grid), mPane(pane)
{
}

void RowNumbersPane::PaintRows(OWL::TDC& dc, const OWL::TRect& dirty, int32_t width)
{
    mLastFirstRow = mPane.GetFirstRow();
    OWL::TSavedDC saved(dc);
    ::SelectObject(dc, mGrid.GetCellFont().GetGdiHandle());

    const int32_t rowHeight = mPane.GetRowHeight();
    const int32_t fixedRows = mGrid.GetFixedRows();
    const CellBlock& selection = mGrid.GetSelectionBlock();
    int32_t i = static_cast<int32_t>(static_cast<double>(mPane.GetVOffset() + dirty.top) / rowHeight);
    bool widened = false;
    for (int32_t y = (i - mPane.GetFirstRow()) * rowHeight; y < dirty.bottom; y += rowHeight, ++i) {
        const OWL::TRect box(0, y, width, y + rowHeight);
        const int32_t position = i + fixedRows;
        const bool selected = selection.IsValid() && position >= selection.rowStart.position &&
                              position < selection.rowEnd.position;
        if (selected) {
            const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
            dc.FillSolidRect(box, shadow);
            dc.SetBkColor(shadow);
            dc.SetTextColor(OWL::TColor(255, 255, 255));
        } else {
            const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
            dc.FillSolidRect(box, face);
            DrawRaisedEdge(dc, box);
            dc.SetBkColor(face);
            dc.SetTextColor(OWL::TColor(0, 0, 0));
        }
        if (!mGrid.GetRowNumberText())
            continue;

        KVT::OStringStream text;
        mGrid.GetRowHeaderText(GridCoord{position, fixedRows}, text);
        const KVT::String header = text.GetString();
        // The text ends with its NUL.
        int32_t length = 0;
        while (length < header.Length() && header[length] != L'\0')
            ++length;
        const int32_t textWidth = dc.GetTextExtent(header.CStr(), length).cx;
        if (textWidth > mGrid.GetRowNumberWidth()) {
            mGrid.SetRowNumberWidth(textWidth);
            widened = true;
        }
        UINT format = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
        if (i < mPane.GetRowCount() &&
            (mGrid.GetCellStyle(GridCell{{position, fixedRows}, {0, mGrid.GetFixedColumns()}}) &
             kStyleLeftAligned))
            format = DT_SINGLELINE | DT_VCENTER;
        OWL::TRect inner(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1);
        dc.DrawText(header.CStr(), length, inner, format);
    }
    if (widened) {
        mGrid.Layout();
        mGrid.InvalidateAll();
    }
}

void RowNumbersPane::EvPaint()
{
    OWL::TPaintDC dc(Handle);
    PaintRows(dc, OWL::TRect(dc.Ps.rcPaint), GetClientRect().Width());
}

bool RowNumbersPane::EvEraseBkgnd(HDC)
{
    return true;
}

void RowNumbersPane::EvSetFocus(HWND)
{
    mFocus = true;
    RepaintSelectedBand();
}

void RowNumbersPane::EvKillFocus(HWND)
{
    mFocus = false;
    RepaintSelectedBand();
}

void RowNumbersPane::RepaintSelectedBand()
{
    const CellBlock& selection = mGrid.GetSelectionBlock();
    if (!selection.IsValid())
        return;
    const int32_t rowHeight = mPane.GetRowHeight();
    const int32_t top = (selection.rowStart.Relative() - mPane.GetFirstRow()) * rowHeight;
    const int32_t bottom = (selection.rowEnd.Relative() - mPane.GetFirstRow()) * rowHeight;
    for (OWL::TWindow* window : {static_cast<OWL::TWindow*>(this), static_cast<OWL::TWindow*>(&mPane)}) {
        if (!window->IsWindow())
            continue;
        window->InvalidateRect(OWL::TRect(0, top, window->GetClientRect().Width(), bottom), false);
        window->UpdateWindow();
    }
}

} // namespace TVF_Grid

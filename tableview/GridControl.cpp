#include "tableview/GridControl.h"

#include "tableview/CellData.h"
#include "tableview/GridColumn.h"
#include "tableview/GridPane.h"
#include "tableview/RowNumbersPane.h"

#include "base/Fonts.h"
#include "base/StringStream.h"
#include "platform/owl/WindowDC.h"

#include <algorithm>
#include <string>

namespace TVF_Grid {

namespace {

constexpr LONG kStyleListCell = 0x8;

} // namespace

GridControl::GridControl(OWL::TWindow* parent) : OWL::TWindow(parent)
{
    Attr.Style |= WS_CLIPCHILDREN | WS_TABSTOP;
    OWL::TScreenDC screen;
    mCellFont = KVT::CreateDefaultGuiFont(screen, false);
    mHeaderFont = KVT::CreateDefaultGuiFont(screen, false);
    mPane = new GridPane(*this);
    mRowNumbers = new RowNumbersPane(*this, *mPane);
}

GridControl::~GridControl() = default;

void GridControl::SetCellColours(OWL::TDC& dc, const GridCell& cell, int32_t, const OWL::TColor* colour)
{
    const bool selected = mSelectionBlock.Contains(cell.row.position, cell.column.position);
    if (!mPrinting) {
        if (selected)
            dc.SetBkColor(colour ? *colour : OWL::TColor(::GetSysColor(COLOR_HIGHLIGHT)));
        else
            dc.SetBkColor(OWL::TColor(255, 255, 255));
    }
    if (selected && !mPrinting)
        dc.SetTextColor(OWL::TColor(::GetSysColor(COLOR_HIGHLIGHTTEXT)));
    else
        dc.SetTextColor(colour ? *colour : OWL::TColor(0, 0, 0));
}

void GridControl::GetRowHeaderText(const GridCoord& row, KVT::OStringStream& out)
{
    if (row.Relative() >= mPane->GetRowCount())
        return;
    if (mRowHeadersFromRenderer && &mPane->GetRenderer() != this) {
        mPane->GetRenderer().GetRowHeaderText(row, out);
        return;
    }
    out.Reset();
    // Plain digits, whatever the stream's locale would group.
    out << std::to_wstring(row.Relative() + 1) << L'\0';
}

int32_t GridControl::GetColumnKind(int32_t column) const
{
    const int32_t count = mPane->GetColumnCount();
    if (count == 0)
        return 0;
    if (column < 0 || column >= count)
        column = 0;
    return mPane->GetColumn(column)->kind;
}

std::unique_ptr<CellData> GridControl::CreateCellData(const GridCell& cell)
{
    KVT::String text;
    if (mDataManager) {
        KVT::StringOutParam received(text);
        mDataManager->GetCellText(mSection, PackCell(cell), received.Out());
    }
    if (GetCellStyle(cell) & kStyleListCell) {
        // A list cell edits a number: its text in the ANSI code page.
        const int bytes =
            ::WideCharToMultiByte(CP_ACP, 0, text.CStr(), text.Length(), nullptr, 0, nullptr, nullptr);
        std::string narrow(static_cast<size_t>(std::max(bytes, 0)), '\0');
        if (bytes > 0)
            ::WideCharToMultiByte(CP_ACP, 0, text.CStr(), text.Length(), narrow.data(), bytes, nullptr,
                                  nullptr);
        return std::make_unique<TVF_CellUint32Data>(static_cast<uint32_t>(ParseInteger(narrow.c_str())));
    }
    return std::make_unique<TVF_CellStringData>(text);
}

void GridControl::AddColumn(GridColumn* column)
{
    mPane->AppendColumn(column);
}

LONG GridControl::GetCellStyle(const GridCell& cell) const
{
    LONG style = 0;
    if (mDataManager && FAILED(mDataManager->GetCellStyle(mSection, PackCell(cell), &style)))
        style = 0;
    return style;
}

void GridControl::Layout()
{
    if (!IsWindow())
        return;
    TEXTMETRICW metrics{};
    {
        OWL::TScreenDC screen;
        ::SelectObject(screen, mHeaderFont->GetGdiHandle());
        screen.GetTextMetrics(metrics);
    }
    const OWL::TRect client = GetClientRect();
    const int32_t titleHeight = metrics.tmHeight + 3;
    const int32_t cellHeight = client.Height() - metrics.tmHeight - 4;
    const int32_t cellWidth = client.Width() - mRowNumberWidth - 1;
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
    if (mPane->IsWindow())
        mPane->SetWindowPos(nullptr, mRowNumberWidth + 1, titleHeight + 1, cellWidth, cellHeight, flags);
    if (mRowNumbers->IsWindow())
        mRowNumbers->SetWindowPos(nullptr, 1, titleHeight + 1,
                                  std::max(std::min(mRowNumberWidth, client.Width()), 0), cellHeight, flags);
}

void GridControl::InvalidateAll()
{
    for (OWL::TWindow* window : {static_cast<OWL::TWindow*>(this), static_cast<OWL::TWindow*>(mRowNumbers),
                                 static_cast<OWL::TWindow*>(mPane)})
        if (window->IsWindow())
            window->Invalidate();
}

} // namespace TVF_Grid

// A table client that answers from fixed values and counts what reaches it. It lives on the
// test's stack: its reference count only counts.
#pragma once

#include "tableview/ITableDataManager.h"

#include "base/String.h"

#include <map>
#include <vector>

namespace table_test {

// Each of the three interfaces brings its own IUnknown base, so a pointer to this object has to be
// cast to one of them before it is handed out. Data and row requests add to calls, user actions
// add to actions, and a test can check either count alone.
class FakeTableClient : public ITableDataManager, public ITableStoredRowInfo, public ITableUserActionHandler
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        // IUnknown is answered through the same base as ITableDataManager every time, because COM
        // identity needs one fixed IUnknown pointer per object.
        if (iid == IID_IUnknown || iid == IID_ITableDataManager)
            *out = static_cast<ITableDataManager*>(this);
        else if (iid == IID_ITableStoredRowInfo)
            *out = static_cast<ITableStoredRowInfo*>(this);
        else if (iid == IID_ITableUserActionHandler)
            *out = static_cast<ITableUserActionHandler*>(this);
        else
            return *out = nullptr, E_NOINTERFACE;
        // A failed query returns before this line, so only a pointer that was handed out is
        // counted.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }

    // ITableDataManager
    HRESULT STDMETHODCALLTYPE GetCellText(LONG, ULONGLONG cell, IAutoKVTString** text) override
    {
        ++calls;
        // A lookup with find leaves the map as it is, where operator[] would insert an entry. A
        // cell that was never set answers with an empty string and S_OK. The caller receives its
        // own reference to the string.
        const auto found = texts.find(cell);
        *text = (found == texts.end() ? KVT::String() : found->second).GetInterfaceAddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCellStyle(LONG, ULONGLONG cell, LONG* style) override
    {
        ++calls;
        // A cell without an entry has style 0.
        const auto found = styles.find(cell);
        *style = found == styles.end() ? 0 : found->second;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetColumnCount(LONG, LONG* count) override
    {
        ++calls;
        *count = columns;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTitle(LONG, IAutoKVTString** text) override
    {
        ++calls;
        *text = KVT::String(L"Title").GetInterfaceAddRef();
        return S_OK;
    }
    // Forwarding to GetTitle adds one to calls, not two, and gives the same text.
    HRESULT STDMETHODCALLTYPE GetLongTitle(LONG, IAutoKVTString** text) override { return GetTitle(0, text); }

    // ITableStoredRowInfo
    HRESULT STDMETHODCALLTYPE GetRowCount(LONG, LONG* count) override
    {
        ++calls;
        *count = rows;
        return S_OK;
    }

    // ITableUserActionHandler
    HRESULT STDMETHODCALLTYPE OnSelectionChanged(LONG, const SelectionColumnRange*, LONG) override
    {
        return ++actions, S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnCellAction(LONG, ULONGLONG) override { return ++actions, S_OK; }
    HRESULT STDMETHODCALLTYPE OnCellEdited(LONG, ULONGLONG, IAutoKVTString*) override
    {
        return ++actions, S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnCellCommand(LONG, LONG, ULONGLONG, LONG) override { return ++actions, S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowLatestRowToggled(LONG, VARIANT_BOOL) override { return ++actions, S_OK; }

    // Keys come from MakeTableCell(column, row), column first.
    std::map<ULONGLONG, KVT::String> texts;
    std::map<ULONGLONG, LONG> styles;
    LONG columns = 5;
    LONG rows = 10;
    int calls = 0;
    int actions = 0;
    // Starts at 1 for the test that owns the object, so balanced AddRef and Release calls bring it
    // back to 1.
    ULONG refs = 1;
};

} // namespace table_test

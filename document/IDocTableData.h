// What the analysis document asks of its Table View data, which belongs to the views: the
// document keeps it, stores and reads its column formats with its own stream, and exports it
// for a batch job. Its reference count is COM's; it is no interface that the host sees.
#pragma once

#include "base/BinIStream.h"
#include "base/BinOStream.h"

#include <unknwn.h>

namespace NX::Doc {

class IDocTableData : public IUnknown
{
public:
    // What a program that exports without a window may ask beyond the grids' texts.
    struct ExportChoices
    {
        // A first column "Record": each event's record, from 1 (empty in the summary rows).
        bool recordColumn = false;
        // Seconds of one tick: a time column gets the figures (never fewer than its own, at
        // most 10) that tell one tick apart at its largest value. 0: every column its own.
        double tickSeconds = 0.0;
    };

    // The column-format block of the document stream; Load answers true only when it was
    // read whole (entries read before a failure stay).
    virtual bool SaveColumnFormats(KVT::BinOStream& out) const = 0;
    virtual bool LoadColumnFormats(KVT::BinIStream& in) = 0;
    // The summary grid's figures computed again from the events.
    virtual void RecomputeSummary() = 0;
    // Both grids into a file, as tab-separated text or (csv) as CSV.
    virtual HRESULT Export(const wchar_t* path, bool csv, const ExportChoices& choices) = 0;

protected:
    ~IDocTableData() = default;
};

} // namespace NX::Doc

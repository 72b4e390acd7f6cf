// A document's display values, read with key objects of the property-key service. Each key is
// read with the operation the host reads it with; another operation is refused, as the host
// would.
#pragma once

#include "host/com/ComObject.h"
#include "platform/hostapi/IHostDisplayValues.h"

#include <map>

namespace Host {

class DisplayValues : public ComObject<IHostDisplayValues>
{
public:
    // The host's defaults: white background, blue traces, one-pixel lines, a light grey grid
    // of lines shown.
    DisplayValues();

    void Set(unsigned long id, LONG value) { mValues[id] = value; }
    // The grid of the document's graphs, as the user sets it in the host.
    void SetGrid(COLORREF colour, bool dotted, bool shown);
    LONG Get(unsigned long id) const;
    // How many keys were read.
    int Reads() const { return mReads; }

    HRESULT STDMETHODCALLTYPE ReadFirst(IHostPropertyKey* key, LONG* value) override;
    HRESULT STDMETHODCALLTYPE ReadSecond(IHostPropertyKey* key, LONG* value) override;
    HRESULT STDMETHODCALLTYPE ReadThird(IHostPropertyKey* key, LONG* value) override;

private:
    HRESULT Read(IHostPropertyKey* key, int operation, LONG* value);

    std::map<unsigned long, LONG> mValues;
    int mReads = 0;
};

} // namespace Host

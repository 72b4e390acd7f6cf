// The host's trace display settings (colours, line value and the grid's colour and switches)
// for a graph, read through the document's display values and the host application's view host.
#pragma once

#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IHostDisplayValues.h"
#include "platform/hostapi/IHostViewHost.h"

namespace ExtLib {

enum class DisplayRead {
    First,
    Second,
    Third,
};

// One display key through the framework's key service; false (value untouched) when the key
// cannot be made or read.
bool ReadDisplayKey(IHostDisplayValues* values, unsigned long id, DisplayRead read, LONG& value);

// The display values of a host document (null without them).
ComRef<IHostDisplayValues> DisplayValuesOf(IUnknown* document);

// The view host of the host application (null without one).
ComRef<IHostViewHost> GetHostViewHost();

// The colour of a host colour index (the low 16 bits of a stored value); black without a view host.
COLORREF HostColour(IHostViewHost* viewHost, LONG index);

class GraphDisplayColours
{
public:
    explicit GraphDisplayColours(IHostDisplayValues* source = nullptr) : mSource(source) {}

    // Reads every key; a key that cannot be read leaves its field as it was. Without a view
    // host the host application's is fetched.
    void LoadFromHost();

    ComRef<IHostDisplayValues> mSource;
    ComRef<IHostViewHost> mViewHost;
    COLORREF GridColour() const { return static_cast<COLORREF>(mGridColour); }
    bool GridDotted() const { return mGridDotted != 0; }
    bool GridShown() const { return mGridShown != 0; }

    // The values as the host gives them. Without them the grid is the graph library's own:
    // light blue lines, shown.
    LONG mGridDotted = 0;
    COLORREF mTraceColour = RGB(0, 0, 0);
    COLORREF mBackgroundColour = RGB(255, 255, 255);
    LONG mLineValue = 1;
    LONG mGridColour = static_cast<LONG>(RGB(0xAF, 0xAF, 0xFF));
    LONG mGridShown = 1;
};

} // namespace ExtLib

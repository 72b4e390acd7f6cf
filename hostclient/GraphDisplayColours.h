// The host's trace display settings (colours and line value) for a graph, read through the
// document's display values and the host application's view host.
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
    LONG mGraphValue = 0;
    COLORREF mTraceColour = RGB(0, 0, 0);
    COLORREF mBackgroundColour = RGB(255, 255, 255);
    LONG mLineValue = 1;
    LONG mPreviewValue = 0;
    LONG mPreviewFlag = 0;
};

} // namespace ExtLib

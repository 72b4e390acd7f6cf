/*
 * Pulls a graph's display settings out of host objects into plain fields. LoadFromHost sends each
 * key through ReadDisplayKey, which makes a key object and picks one of three read calls; the
 * value is then stored as it is, adjusted or turned into a colour. DisplayValuesOf and
 * GetHostViewHost obtain the two interfaces this depends on.
 */
#include "hostclient/GraphDisplayColours.h"

#include "hostclient/FrameworkServiceAccessor.h"
#include "hostclient/HostAccessors.h"
#include "hostclient/ViewBase.h"
#include "platform/hostapi/IPreviewSampler.h"

namespace ExtLib {

bool ReadDisplayKey(IHostDisplayValues* values, unsigned long id, DisplayRead read, LONG& value)
{
    if (!values)
        return false;
    IPropertyKeyService* keys = PropertyKeyServiceAccessor::Get();
    if (!keys)
        return false;
    // Key objects are made for every read and released at once.
    ComRef<IHostPropertyKey> key;
    if (FAILED(keys->CreateKey(id, 0, 0, key.Out())) || !key)
        return false;
    LONG got = 0;
    // Starts as a failure, so a read kind outside the enum leaves the caller's value untouched.
    HRESULT hr = E_FAIL;
    switch (read) {
    case DisplayRead::First:
        hr = values->ReadFirst(key.Get(), &got);
        break;
    case DisplayRead::Second:
        hr = values->ReadSecond(key.Get(), &got);
        break;
    case DisplayRead::Third:
        hr = values->ReadThird(key.Get(), &got);
        break;
    }
    if (FAILED(hr))
        return false;
    value = got;
    return true;
}

ComRef<IHostDisplayValues> DisplayValuesOf(IUnknown* document)
{
    ComRef<IHostDocumentDisplay> display;
    if (document)
        document->QueryInterface(IID_IHostDocumentDisplay, display.OutVoid());
    // The display hands its values out as a plain IUnknown, so a second query is needed; if that
    // fails, face is returned null.
    ComRef<IUnknown> values;
    if (!display || FAILED(display->GetDisplayValues(values.Out())) || !values)
        return {};
    ComRef<IHostDisplayValues> face;
    values->QueryInterface(IID_IHostDisplayValues, face.OutVoid());
    return face;
}

ComRef<IHostViewHost> GetHostViewHost()
{
    ComRef<IHostViewHost> viewHost;
    IHostApplication* app = nullptr;
    // An exception from the accessor counts as having no application, so callers get null.
    try {
        app = HostAppAccessor::Get();
    } catch (...) {
        app = nullptr;
    }
    if (app)
        app->QueryInterface(IID_IHostViewHost, reinterpret_cast<void**>(viewHost.Out()));
    return viewHost;
}

COLORREF HostColour(IHostViewHost* viewHost, LONG index)
{
    COLORREF colour = RGB(0, 0, 0);
    // Only the low 16 bits select the colour: 0x10005 asks for index 5.
    if (viewHost && FAILED(viewHost->GetColour(static_cast<unsigned short>(index & 0xFFFF), &colour)))
        colour = RGB(0, 0, 0);
    return colour;
}

void GraphDisplayColours::LoadFromHost()
{
    if (!mViewHost)
        mViewHost = GetHostViewHost();
    IHostDisplayValues* source = mSource.Get();
    LONG value = 0;
    // A stored 0 becomes 1, so a successful read never leaves a zero line value.
    if (ReadDisplayKey(source, kDisplayKeyLineValue, DisplayRead::First, value))
        mLineValue = value == 0 ? 1 : value;
    if (ReadDisplayKey(source, kDisplayKeyTraceColour, DisplayRead::First, value)) {
        const TraceColourTable& table = GetTraceColourTable();
        // The index wraps round the table: with a count of 8, a value of 10 picks entry 2. The
        // count must not be zero.
        mTraceColour = table.colours[static_cast<unsigned short>(value & 0xFFFF) % table.count];
    }
    if (ReadDisplayKey(source, kDisplayKeyBackgroundColour, DisplayRead::First, value))
        mBackgroundColour = HostColour(mViewHost.Get(), value);
    if (ReadDisplayKey(source, kDisplayKeyGridDotted, DisplayRead::Second, value))
        mGridDotted = value;
    if (ReadDisplayKey(source, kDisplayKeyGridColour, DisplayRead::Third, value))
        mGridColour = value;
    if (ReadDisplayKey(source, kDisplayKeyGridShown, DisplayRead::Second, value))
        mGridShown = value;
}

} // namespace ExtLib

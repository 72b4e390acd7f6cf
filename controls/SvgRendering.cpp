/*
 * Takes an SVG resource from module bytes to pixels in separate steps: the bytes become a stream,
 * Direct2D draws the parsed document into a target bitmap, and a mapped rectangle is copied row by
 * row into a GDI+ bitmap. The device context comes from one process-wide slot that is filled on
 * demand through a replaceable maker. That slot also remembers a refusal and counts attempts, and
 * it has no lock, so its users must stay on one thread.
 */
#include "controls/SvgRendering.h"

#include "platform/hostapi/ComRef.h"

#include <d3d11.h>
#include <dxgi.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace SvgRendering {

namespace {

// Window thread only, as every load.
struct SharedContext
{
    ComRef<ID2D1DeviceContext5> context;
    // Set only by E_NOINTERFACE; once true, a null context is final until a maker is set.
    bool unsupported = false;
    int attempts = 0;
    DeviceContextMaker maker = &CreateSvgDeviceContext;
};

SharedContext& Shared()
{
    // Made in static storage and never destroyed: the context is not released at exit, when
    // Direct2D may be gone already (DropSharedDeviceContext releases it before).
    alignas(SharedContext) static unsigned char storage[sizeof(SharedContext)];
    static SharedContext* const shared = ::new (storage) SharedContext;
    return *shared;
}

} // namespace

HRESULT CreateSvgMemStream(UINT_PTR resource, HINSTANCE instance, IStream** stream)
{
    if (!stream)
        return E_POINTER;
    *stream = nullptr;
    // A value below 65536 is an integer resource id, a larger one a pointer to a name: 1006 >> 16
    // is 0, so it goes through MAKEINTRESOURCEW.
    LPCWSTR name = (resource >> 16) == 0 ? MAKEINTRESOURCEW(resource) : reinterpret_cast<LPCWSTR>(resource);
    HRSRC found = ::FindResourceW(instance, name, L"SVG");
    if (!found)
        return E_FAIL;
    const DWORD size = ::SizeofResource(instance, found);
    HGLOBAL loaded = ::LoadResource(instance, found);
    if (!loaded || size == 0)
        return E_FAIL;
    const void* data = ::LockResource(loaded);
    if (!data)
        return E_FAIL;
    *stream = ::SHCreateMemStream(static_cast<const BYTE*>(data), size);
    return *stream ? S_OK : E_FAIL;
}

HRESULT CreateSvgDeviceContext(ID2D1DeviceContext5** context)
{
    if (!context)
        return E_POINTER;
    *context = nullptr;
    ComRef<ID3D11Device> device;
    // Direct2D can share a Direct3D 11 device only when it was created with BGRA support.
    HRESULT hr =
        ::D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                            nullptr, 0, D3D11_SDK_VERSION, device.Out(), nullptr, nullptr);
    if (FAILED(hr))
        return hr;
    ComRef<IDXGIDevice> dxgi;
    if (FAILED(hr = device->QueryInterface(IID_IDXGIDevice, dxgi.OutVoid())))
        return hr;
    ComRef<ID2D1Factory1> factory;
    if (FAILED(hr = ::D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, IID_ID2D1Factory1, nullptr,
                                        factory.OutVoid())))
        return hr;
    ComRef<ID2D1Device> d2dDevice;
    if (FAILED(hr = factory->CreateDevice(dxgi.Get(), d2dDevice.Out())))
        return hr;
    ComRef<ID2D1DeviceContext> d2dContext;
    if (FAILED(hr = d2dDevice->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, d2dContext.Out())))
        return hr;
    // Where the interface is missing this gives E_NOINTERFACE, the one result that
    // SharedDeviceContext treats as final.
    return d2dContext->QueryInterface(__uuidof(ID2D1DeviceContext5), reinterpret_cast<void**>(context));
}

HRESULT RenderSvgToBitmap(ID2D1DeviceContext5* context, IStream* svg, int width, int height,
                          const D2D1_BITMAP_PROPERTIES1& properties, ID2D1Bitmap1** bitmap)
{
    if (!context || !bitmap)
        return E_POINTER;
    *bitmap = nullptr;
    ComRef<ID2D1Bitmap1> target;
    const D2D1_SIZE_U size{static_cast<UINT32>(width), static_cast<UINT32>(height)};
    HRESULT hr = context->CreateBitmap(size, nullptr, 0, &properties, target.Out());
    if (FAILED(hr))
        return hr;
    // The context may be one shared between renders, so target and transform are both set afresh
    // rather than inherited from an earlier render.
    context->SetTarget(target.Get());
    const D2D1_MATRIX_3X2_F identity{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    context->SetTransform(&identity);
    ComRef<ID2D1SvgDocument> document;
    // A parse failure is kept, not returned here: the draw still runs to its end, and the target
    // is unset before the result is looked at.
    const HRESULT created = context->CreateSvgDocument(
        svg, D2D1_SIZE_F{static_cast<float>(width), static_cast<float>(height)}, document.Out());
    context->BeginDraw();
    const D2D1_COLOR_F transparent{0.0f, 0.0f, 0.0f, 0.0f};
    context->Clear(&transparent);
    if (document)
        context->DrawSvgDocument(document.Get());
    const HRESULT drawn = context->EndDraw(nullptr, nullptr);
    // A context holds a reference to its target; without this line it would keep the bitmap alive
    // after the caller released it.
    context->SetTarget(nullptr);
    if (FAILED(created))
        return created;
    if (FAILED(drawn))
        return drawn;
    *bitmap = target.Detach();
    return S_OK;
}

std::unique_ptr<Gdiplus::Bitmap> CopyMappedBitmapToGdiPlus(const D2D1_MAPPED_RECT& mapped, int width,
                                                           int height)
{
    if (!mapped.bits || width <= 0 || height <= 0)
        return nullptr;
    std::unique_ptr<Gdiplus::Bitmap> bitmap;
    try {
        bitmap = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppPARGB);
    } catch (...) {
        return nullptr;
    }
    if (bitmap->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    const Gdiplus::Rect whole(0, 0, width, height);
    Gdiplus::BitmapData data{};
    if (bitmap->LockBits(&whole, Gdiplus::ImageLockModeWrite, PixelFormat32bppPARGB, &data) != Gdiplus::Ok)
        return nullptr;
    const size_t stride = static_cast<size_t>(std::abs(data.Stride));
    // The two pitches may differ through padding: 10 pixels need 40 bytes, and with pitches of 64
    // and 40 each row copies 40 while the source moves on by 64.
    const size_t row = std::min<size_t>(stride, mapped.pitch);
    const BYTE* from = mapped.bits;
    auto* to = static_cast<BYTE*>(data.Scan0);
    // The signed stride is used to advance, so a bottom-up bitmap, whose stride is negative, is
    // also filled from its top row.
    for (int y = 0; y < height; ++y, from += mapped.pitch, to += data.Stride)
        std::memcpy(to, from, row);
    if (bitmap->UnlockBits(&data) != Gdiplus::Ok)
        return nullptr;
    return bitmap;
}

ID2D1DeviceContext5* SharedDeviceContext()
{
    SharedContext& shared = Shared();
    if (shared.context || shared.unsupported)
        return shared.context.Get();
    ++shared.attempts;
    ComRef<ID2D1DeviceContext5> made;
    const HRESULT hr = shared.maker(made.Out());
    if (SUCCEEDED(hr) && made)
        shared.context = std::move(made);
    else if (hr == E_NOINTERFACE)
        shared.unsupported = true;
    return shared.context.Get();
}

void DropSharedDeviceContext()
{
    // The refusal and the count stay; only SetDeviceContextMaker clears them.
    Shared().context.Reset();
}

int DeviceContextAttempts()
{
    return Shared().attempts;
}

void SetDeviceContextMaker(DeviceContextMaker maker)
{
    DropSharedDeviceContext();
    SharedContext& shared = Shared();
    shared.maker = maker ? maker : &CreateSvgDeviceContext;
    shared.unsupported = false;
    shared.attempts = 0;
}

} // namespace SvgRendering

// A Direct2D device context for the SVG tests, made of a table of slots: every slot answers S_OK
// and does nothing but the few that a render calls. It counts references, records the sizes it
// is asked to render at, and its end of drawing answers what the test says.
#pragma once

#include "platform/d2d/D2D1Svg.h"

#include <windows.h>

#include <vector>

namespace FakeSvg {

struct FakeObject
{
    void** slots;
    LONG references;
    LONG released;
};

inline HRESULT STDMETHODCALLTYPE NothingDone(void*)
{
    return S_OK;
}

inline ULONG STDMETHODCALLTYPE FakeRelease(FakeObject* self)
{
    ++self->released;
    return static_cast<ULONG>(--self->references);
}

inline std::vector<void*> gPlainSlots(8, reinterpret_cast<void*>(&NothingDone));
inline std::vector<void*> gContextSlots;
inline FakeObject gBitmap{nullptr, 1, 0};
inline FakeObject gDocument{nullptr, 1, 0};
inline FakeObject gContext{nullptr, 1, 0};
inline HRESULT gEndDrawAnswer = S_OK;
inline int gMakerCalls = 0;
// The pixel size of every bitmap and the viewport of every document asked for.
inline std::vector<D2D1_SIZE_U> gBitmapSizes;
inline std::vector<D2D1_SIZE_F> gDocumentSizes;

inline HRESULT STDMETHODCALLTYPE FakeCreateBitmap(FakeObject*, D2D1_SIZE_U size, const void*, UINT32,
                                                  const D2D1_BITMAP_PROPERTIES1*, FakeObject** bitmap)
{
    gBitmapSizes.push_back(size);
    ++gBitmap.references;
    *bitmap = &gBitmap;
    return S_OK;
}

inline HRESULT STDMETHODCALLTYPE FakeCreateSvgDocument(FakeObject*, IStream*, D2D1_SIZE_F viewport,
                                                       FakeObject** document)
{
    gDocumentSizes.push_back(viewport);
    ++gDocument.references;
    *document = &gDocument;
    return S_OK;
}

inline HRESULT STDMETHODCALLTYPE FakeEndDraw(FakeObject*, D2D1_TAG*, D2D1_TAG*)
{
    return gEndDrawAnswer;
}

// A maker of SvgRendering::SetDeviceContextMaker's kind that hands out the fake context.
inline HRESULT ContextMaker(ID2D1DeviceContext5** context)
{
    ++gMakerCalls;
    gContext.references = 1;
    gContext.released = 0;
    *context = reinterpret_cast<ID2D1DeviceContext5*>(&gContext);
    return S_OK;
}

// Fresh slots, counts and records; every render ends as told by gEndDrawAnswer (S_OK). The
// mapped copy of a render reads no pixels, so a load over the fake context fails at its end.
inline void Reset()
{
    gMakerCalls = 0;
    gEndDrawAnswer = S_OK;
    gBitmapSizes.clear();
    gDocumentSizes.clear();
    gPlainSlots[2] = reinterpret_cast<void*>(&FakeRelease);
    gBitmap = FakeObject{gPlainSlots.data(), 1, 0};
    gDocument = FakeObject{gPlainSlots.data(), 1, 0};
    gContextSlots.assign(D2DSlots::kCreateSvgDocument + 2, reinterpret_cast<void*>(&NothingDone));
    gContextSlots[2] = reinterpret_cast<void*>(&FakeRelease);
    gContextSlots[D2DSlots::kDeviceContext - 35] = reinterpret_cast<void*>(&FakeCreateBitmap);
    gContextSlots[D2DSlots::SlotOf(&ID2D1DeviceContext5::EndDraw)] = reinterpret_cast<void*>(&FakeEndDraw);
    gContextSlots[D2DSlots::kCreateSvgDocument] = reinterpret_cast<void*>(&FakeCreateSvgDocument);
    gContext.slots = gContextSlots.data();
}

} // namespace FakeSvg

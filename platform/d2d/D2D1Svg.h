#pragma once
// The Direct2D device context that draws SVG documents, and the document itself, which the
// cross compiler's headers lack. Only the slots the module calls are declared by name; the
// methods of the device contexts between the first and the fifth (which the module never calls)
// hold their slots with placeholders, counted as the public SDK declares them.
#include <d2d1_1.h>
#include <objidl.h>

// The SVG document; the module only hands it to DrawSvgDocument.
MIDL_INTERFACE("86b88e4d-afa4-4d7b-88e4-68a51c4a0aec")
ID2D1SvgDocument : public ID2D1Resource{};

namespace D2DSlots {

// Slots of the interfaces from IUnknown up to the device context, and the methods each later
// device context adds (ID2D1DeviceContext1 to ID2D1DeviceContext4).
inline constexpr int kUnknown = 3;
inline constexpr int kResource = kUnknown + 1;
inline constexpr int kRenderTarget = kResource + 53;
inline constexpr int kDeviceContext = kRenderTarget + 35;
inline constexpr int kDeviceContext1Adds = 3;
inline constexpr int kDeviceContext2Adds = 10;
inline constexpr int kDeviceContext3Adds = 2;
inline constexpr int kDeviceContext4Adds = 7;
inline constexpr int kCreateSvgDocument =
    kDeviceContext + kDeviceContext1Adds + kDeviceContext2Adds + kDeviceContext3Adds + kDeviceContext4Adds;
static_assert(kCreateSvgDocument == 114, "CreateSvgDocument is the 115th slot of ID2D1DeviceContext5");

} // namespace D2DSlots

#define NORVEX_D2D_SLOT(n) STDMETHOD_(void, Unused##n)() PURE

MIDL_INTERFACE("7836d248-68cc-4df6-b9e8-de991bf62eb7")
ID2D1DeviceContext5 : public ID2D1DeviceContext
{
    // ID2D1DeviceContext1
    NORVEX_D2D_SLOT(1_0);
    NORVEX_D2D_SLOT(1_1);
    NORVEX_D2D_SLOT(1_2);
    // ID2D1DeviceContext2
    NORVEX_D2D_SLOT(2_0);
    NORVEX_D2D_SLOT(2_1);
    NORVEX_D2D_SLOT(2_2);
    NORVEX_D2D_SLOT(2_3);
    NORVEX_D2D_SLOT(2_4);
    NORVEX_D2D_SLOT(2_5);
    NORVEX_D2D_SLOT(2_6);
    NORVEX_D2D_SLOT(2_7);
    NORVEX_D2D_SLOT(2_8);
    NORVEX_D2D_SLOT(2_9);
    // ID2D1DeviceContext3
    NORVEX_D2D_SLOT(3_0);
    NORVEX_D2D_SLOT(3_1);
    // ID2D1DeviceContext4
    NORVEX_D2D_SLOT(4_0);
    NORVEX_D2D_SLOT(4_1);
    NORVEX_D2D_SLOT(4_2);
    NORVEX_D2D_SLOT(4_3);
    NORVEX_D2D_SLOT(4_4);
    NORVEX_D2D_SLOT(4_5);
    NORVEX_D2D_SLOT(4_6);
    // ID2D1DeviceContext5
    STDMETHOD(CreateSvgDocument)
    (IStream * inputXmlStream, D2D1_SIZE_F viewportSize, ID2D1SvgDocument * *svgDocument) PURE;
    STDMETHOD_(void, DrawSvgDocument)(ID2D1SvgDocument * svgDocument) PURE;
};

#undef NORVEX_D2D_SLOT

__CRT_UUID_DECL(ID2D1SvgDocument, 0x86b88e4d, 0xafa4, 0x4d7b, 0x88, 0xe4, 0x68, 0xa5, 0x1c, 0x4a, 0x0a, 0xec)
__CRT_UUID_DECL(ID2D1DeviceContext5, 0x7836d248, 0x68cc, 0x4df6, 0xb9, 0xe8, 0xde, 0x99, 0x1b, 0xf6, 0x2e,
                0xb7)

namespace D2DSlots {

// The vtable slot of a virtual member function, read from its member pointer (this compiler
// stores 1 + the slot's byte offset); tests check the declarations above with it.
template <class F> int SlotOf(F member)
{
    static_assert(sizeof(F) == 2 * sizeof(void*));
    uintptr_t bits[2] = {};
    __builtin_memcpy(bits, &member, sizeof(bits));
    return static_cast<int>((bits[0] - 1) / sizeof(void*));
}

} // namespace D2DSlots

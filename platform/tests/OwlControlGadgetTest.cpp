// A control in a gadget window: it is made with the window, keeps to its gadget's bounds as
// the window tiles its gadgets, and goes with its gadget.
#include "platform/owl/Button.h"
#include "platform/owl/ControlGadget.h"
#include "platform/owl/GadgetWindow.h"
#include "platform/owl/TextGadget.h"

#include <gtest/gtest.h>

namespace {

TEST(OwlControlGadget, TheControlKeepsToItsGadgetInTheRow)
{
    OWL::TWindow parent(static_cast<OWL::TWindow*>(nullptr), L"gadgets");
    parent.Attr.Style = WS_POPUP | WS_VISIBLE;
    parent.Attr.X = 60;
    parent.Attr.Y = 60;
    parent.Attr.W = 400;
    parent.Attr.H = 30;
    auto* bar = new OWL::TGadgetWindow(&parent);
    bar->Attr.W = 400;
    bar->Attr.H = 24;
    bar->SetShrinkWrap(false, false);
    auto* text = new OWL::TTextGadget(0, OWL::TGadget::Recessed, OWL::TTextGadget::Left, 10, L"left");
    bar->Insert(*text);
    auto* button = new OWL::TButton(bar, 1000, L"", 0, 0, 20, 20, false);
    auto* gadget = new OWL::TControlGadget(*button);
    bar->Insert(*gadget);
    auto* rest = new OWL::TTextGadget(0, OWL::TGadget::Recessed, OWL::TTextGadget::Left, 10, L"");
    rest->SetShrinkWrap(false, true);
    rest->SetWideAsPossible(true);
    bar->Insert(*rest);
    ASSERT_TRUE(parent.Create());
    bar->LayoutSession();

    ASSERT_TRUE(button->GetHandle());
    EXPECT_EQ(bar->GetHandle(), ::GetParent(button->GetHandle()));
    EXPECT_EQ(1000, gadget->GetId());
    OWL::TSize wanted;
    gadget->GetDesiredSize(wanted);
    EXPECT_EQ(20, wanted.cx);
    EXPECT_EQ(20, wanted.cy);
    // Right of the text gadget, at the gadget's bounds; the wide gadget takes the rest.
    RECT placed{};
    ::GetWindowRect(button->GetHandle(), &placed);
    ::MapWindowPoints(nullptr, bar->GetHandle(), reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_EQ(text->GetBounds().right, placed.left);
    EXPECT_EQ(gadget->GetBounds().left, placed.left);
    EXPECT_EQ(gadget->GetBounds().top, placed.top);
    EXPECT_EQ(20, placed.right - placed.left);
    EXPECT_EQ(gadget->GetBounds().right, rest->GetBounds().left);
    EXPECT_EQ(bar->GetClientRect().right, rest->GetBounds().right);

    // The gadget takes its control with it.
    HWND handle = button->GetHandle();
    delete bar->Remove(*gadget);
    EXPECT_FALSE(::IsWindow(handle));
}

} // namespace

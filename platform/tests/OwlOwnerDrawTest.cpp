// Owner-drawn controls, combo boxes and menus of the window library: a parent hands the
// owner-draw messages of a child to the child's object, a combo box transfers its strings and
// selection, and a menu object destroys its menu only when it was made to.
#include "platform/owl/Button.h"
#include "platform/owl/ComboBox.h"
#include "platform/owl/Menu.h"
#include "platform/owl/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TOwnerDrawParent : public OWL::TWindow
{
public:
    TOwnerDrawParent() : TWindow(nullptr, L"owner draw")
    {
        Attr.Style = WS_POPUP;
        Attr.X = 40;
        Attr.Y = 40;
        Attr.W = 240;
        Attr.H = 160;
    }
};

// An owner-drawn button that records the items it is asked to draw.
class TDrawnButton : public OWL::TButton
{
public:
    explicit TDrawnButton(OWL::TWindow* parent) : TButton(parent, 401, L"", 10, 10, 30, 20)
    {
        Attr.Style |= BS_OWNERDRAW;
    }
    std::vector<HWND> drawn;

protected:
    void DrawItem(const DRAWITEMSTRUCT& drawInfo) override { drawn.push_back(drawInfo.hwndItem); }
};

// An owner-drawn list of variable heights whose items are 23 pixels high.
class TMeasuredList : public OWL::TControl
{
public:
    explicit TMeasuredList(OWL::TWindow* parent) : TControl(parent, 402, nullptr, 60, 10, 100, 100)
    {
        Attr.Style |= LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | WS_VSCROLL;
    }
    int measured = 0;

protected:
    LPCWSTR GetClassName() override { return L"LISTBOX"; }
    void MeasureItem(MEASUREITEMSTRUCT& measureInfo) override
    {
        ++measured;
        measureInfo.itemHeight = 23;
    }
};

TEST(OwlOwnerDraw, AParentHandsTheOwnerDrawMessagesOfAChildToItsObject)
{
    TOwnerDrawParent parent;
    auto* button = new TDrawnButton(&parent);
    auto* list = new TMeasuredList(&parent);
    ASSERT_TRUE(parent.Create());
    parent.ShowWindow(SW_SHOWNOACTIVATE);
    parent.UpdateWindow();
    ASSERT_FALSE(button->drawn.empty());
    EXPECT_EQ(button->drawn.front(), button->GetHandle());

    list->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"first"));
    EXPECT_EQ(list->measured, 1);
    EXPECT_EQ(list->SendMessage(LB_GETITEMHEIGHT, 0), 23);
}

TEST(OwlComboBox, TransfersItsStringsAndSelection)
{
    TOwnerDrawParent parent;
    auto* combo = new OWL::TComboBox(&parent, 403, 10, 10, 120, 100, CBS_DROPDOWNLIST);
    ASSERT_TRUE(parent.Create());
    OWL::TComboBoxData in{{L"Synaptic", L"Evoked Response", L"Population Spike"}, 1, L""};
    EXPECT_EQ(combo->Transfer(&in, OWL::tdSetData), sizeof(OWL::TComboBoxData));
    EXPECT_EQ(combo->GetCount(), 3);
    EXPECT_EQ(combo->GetSelIndex(), 1);
    EXPECT_EQ(combo->GetString(2), L"Population Spike");
    EXPECT_EQ(combo->GetString(7), L"");

    OWL::TComboBoxData out;
    combo->Transfer(&out, OWL::tdGetData);
    EXPECT_EQ(out.Strings, in.Strings);
    EXPECT_EQ(out.SelIndex, 1);
    EXPECT_EQ(out.Selection, L"Evoked Response");

    // Setting again replaces the list.
    OWL::TComboBoxData shorter{{L"Action Potential"}, 0, L""};
    combo->Transfer(&shorter, OWL::tdSetData);
    EXPECT_EQ(combo->GetCount(), 1);
    EXPECT_EQ(combo->GetText(), L"Action Potential");
}

TEST(OwlMenu, DestroysItsMenuOnlyWhenAutoDeletedAndFindsCommandsDepthFirst)
{
    HMENU destroyed = nullptr;
    {
        OWL::TMenu owned;
        destroyed = owned.GetHandle();
        OWL::TPopupMenu sub(OWL::NoAutoDelete); // the menu that holds it destroys it
        EXPECT_TRUE(sub.AppendMenu(MF_STRING, 7, L"Seven"));
        EXPECT_TRUE(owned.AppendMenu(MF_STRING, 5, L"Five"));
        EXPECT_TRUE(owned.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.GetHandle()), L"Sub"));
        std::vector<int> path;
        ASSERT_TRUE(OWL::FindMenuCommand(owned, 7, &path));
        EXPECT_EQ(path, (std::vector<int>{1, 0}));
        EXPECT_FALSE(OWL::FindMenuCommand(owned, 8));
    }
    EXPECT_FALSE(::IsMenu(destroyed));

    HMENU kept = ::CreatePopupMenu();
    {
        OWL::TMenu alias(kept);
    }
    EXPECT_TRUE(::IsMenu(kept));
    ::DestroyMenu(kept);
}

} // namespace

// The context menu of a graph window: items bound to receivers that may change each item's
// state (shown, enabled, checked, text) just before it is shown and that hear which item was
// chosen. The popup is tracked through one replaceable function, so that a test chooses an
// item (or none) without a modal loop.
#pragma once

#include "base/Message.h"
#include "base/MessageReceiver.h"
#include "base/String.h"

#include <windows.h>

#include <vector>

namespace MGraph1 {

struct GraphMenuItemState
{
    bool shown = true;
    bool enabled = true;
    bool checked = false;
    KVT::String text;
};

struct GraphMenuItem
{
    // 0 makes a separator.
    int id = 0;
    // Not owned.
    MessSys::MessageReceiver* receiver = nullptr;
    GraphMenuItemState state;
};

// Before an item is shown: its receiver may change its state.
class PreDisplayMenuMessage : public MessSys::Message
{
public:
    PreDisplayMenuMessage(int id, GraphMenuItemState* state) : mId(id), mState(state) {}
    int mId;
    GraphMenuItemState* mState;
};

// The item was chosen.
class OnMenuItemMessage : public MessSys::Message
{
public:
    explicit OnMenuItemMessage(int id) : mId(id) {}
    int mId;
};

// Tracks a popup menu for owner at (x, y) in screen coordinates and answers the chosen
// command, 0 when none was chosen.
using TGraphMenuTracker = int (*)(HMENU menu, int x, int y, HWND owner);

// Null restores the modal popup (TrackPopupMenuEx); gives the function it replaces.
TGraphMenuTracker SetGraphMenuTracker(TGraphMenuTracker tracker) noexcept;

class GraphMenu
{
public:
    // Commands of the popup are an item's index plus this.
    static constexpr int kFirstCommand = 100;

    void AddItem(int id, MessSys::MessageReceiver* receiver, const KVT::String& text, bool shown = true,
                 bool enabled = true, bool checked = false);
    void AddSeparator() { mItems.push_back(GraphMenuItem{}); }
    void Clear() { mItems.clear(); }
    std::vector<GraphMenuItem>& GetItems() { return mItems; }

    // Shows the items (each receiver told first) at (x, y) in screen coordinates for owner,
    // and tells the chosen item's receiver; answers that receiver's answer, false when nothing
    // was chosen.
    bool ShowAt(HWND owner, int x, int y);

private:
    std::vector<GraphMenuItem> mItems;
};

} // namespace MGraph1

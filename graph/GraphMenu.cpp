/*
 * Builds a popup from the item list, lets receivers adjust their items first, and reports the
 * choice to the chosen item's receiver. ShowAt derives each command from the item's index, runs
 * the current tracker and maps its answer back to the list. The tracker is one atomic pointer
 * shared by all GraphMenu objects, so replacing it affects each of them.
 */
#include "graph/GraphMenu.h"

#include "platform/owl/UniqueHandle.h"

#include <atomic>

namespace MGraph1 {

namespace {

int TrackModalPopup(HMENU menu, int x, int y, HWND owner)
{
    // TPM_RETURNCMD makes the call return the chosen command instead of a success flag;
    // TPM_NONOTIFY keeps menu notifications from owner.
    return static_cast<int>(::TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_NONOTIFY, x, y, owner, nullptr));
}

std::atomic<TGraphMenuTracker> gMenuTracker{&TrackModalPopup};

} // namespace

TGraphMenuTracker SetGraphMenuTracker(TGraphMenuTracker tracker) noexcept
{
    return gMenuTracker.exchange(tracker ? tracker : &TrackModalPopup);
}

void GraphMenu::AddItem(int id, MessSys::MessageReceiver* receiver, const KVT::String& text, bool shown,
                        bool enabled, bool checked)
{
    GraphMenuItem item;
    item.id = id;
    item.receiver = receiver;
    item.state = GraphMenuItemState{shown, enabled, checked, text};
    mItems.push_back(item);
}

bool GraphMenu::ShowAt(HWND owner, int x, int y)
{
    int chosen = 0;
    {
        // The inner block ends this handle's life before the chosen receiver runs.
        const OWL::TMenuHandle menu(::CreatePopupMenu());
        if (!menu)
            return false;
        for (size_t i = 0; i < mItems.size(); ++i) {
            GraphMenuItem& item = mItems[i];
            if (item.id == 0) {
                ::AppendMenuW(menu.Get(), MF_SEPARATOR, 0, nullptr);
                continue;
            }
            if (item.receiver) {
                // The message points at the stored state, so a receiver's changes persist to the
                // next showing.
                const PreDisplayMenuMessage message(item.id, &item.state);
                item.receiver->Receive(&message);
            }
            if (!item.state.shown)
                continue;
            const UINT flags = MF_STRING | (item.state.checked ? MF_CHECKED : 0u) |
                               (item.state.enabled ? 0u : static_cast<UINT>(MF_GRAYED));
            ::AppendMenuW(menu.Get(), flags, static_cast<UINT_PTR>(i) + kFirstCommand,
                          item.state.text.CStr());
        }
        chosen = gMenuTracker.load()(menu.Get(), x, y, owner);
    }
    if (chosen <= 0)
        return false;
    // The list may have changed while the menu was open: a command that names no item is ignored.
    const long long index = static_cast<long long>(chosen) - kFirstCommand;
    // Command 102 gives index 2; a positive answer below 100 gives a negative index and is
    // refused.
    if (index < 0 || index >= static_cast<long long>(mItems.size()))
        return false;
    const GraphMenuItem& item = mItems[static_cast<size_t>(index)];
    if (!item.receiver || item.id == 0)
        return false;
    const OnMenuItemMessage message(item.id);
    return item.receiver->Receive(&message);
}

} // namespace MGraph1

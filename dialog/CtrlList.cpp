/*
 * Hands page-wide operations to a list's own bindings first and then to its nested lists. Loading,
 * storing, validation and enabling recurse through the nesting, while a lookup by control id stops
 * one level down. An ordered pair builds on this by comparing the numbers of its two bindings, and
 * a checked group by enabling its other bindings from the state of its head.
 */
#include "dialog/CtrlList.h"

#include "dialog/ButtonCtrl.h"

namespace NX {

tCtrlList::~tCtrlList() = default;

void tCtrlList::AddList(tCtrlList* list)
{
    if (list)
        mLists.emplace_back(list);
}

void tCtrlList::Add(tCtrl* binding)
{
    if (binding)
        mCtrls.emplace_back(binding);
}

void tCtrlList::LoadAll()
{
    for (auto& binding : mCtrls) {
        binding->LoadFromSetting();
        binding->UpdateVisibility();
    }
    for (auto& list : mLists)
        list->LoadAll();
}

void tCtrlList::StoreAll()
{
    for (auto& binding : mCtrls)
        if (!binding->IsHidden())
            binding->StoreToSetting();
    for (auto& list : mLists)
        list->StoreAll();
}

bool tCtrlList::ValidateAll()
{
    for (auto& binding : mCtrls)
        if (!binding->IsHidden() && !binding->IsValid())
            return false;
    // The call is virtual, so a nested ordered pair adds its order check to the answer for the
    // whole page.
    for (auto& list : mLists)
        if (!list->ValidateAll())
            return false;
    return true;
}

tCtrl* tCtrlList::FindOwn(int controlId) const
{
    for (const auto& binding : mCtrls)
        if (binding->GetControlId() == controlId)
            return binding.get();
    return nullptr;
}

tCtrlList* tCtrlList::FindHolder(int controlId) const
{
    for (const auto& list : mLists)
        if (list->FindOwn(controlId))
            return list.get();
    return nullptr;
}

tCtrl* tCtrlList::FindCtrl(int controlId) const
{
    if (tCtrl* own = FindOwn(controlId))
        return own;
    const tCtrlList* holder = FindHolder(controlId);
    return holder ? holder->FindOwn(controlId) : nullptr;
}

// The event goes to the nested list and not straight to the binding found in it, because an
// ordered pair or checked group must react to the change as a whole.
void tCtrlList::OnControlChanged(int controlId)
{
    if (tCtrl* own = FindOwn(controlId))
        own->OnChanged();
    else if (tCtrlList* holder = FindHolder(controlId))
        holder->OnControlChanged(controlId);
}

void tCtrlList::SetHidden(int controlId, bool hidden)
{
    if (tCtrl* binding = FindCtrl(controlId)) {
        binding->SetHidden(hidden);
        binding->UpdateVisibility();
    }
}

void tCtrlList::EnableAll(bool enable)
{
    for (auto& binding : mCtrls)
        binding->Enable(enable);
    for (auto& list : mLists)
        list->EnableAll(enable);
}

LRESULT tCtrlList::Notify(int controlId, WPARAM wParam, LPARAM lParam)
{
    tCtrl* binding = FindCtrl(controlId);
    return binding ? binding->OnNotify(wParam, lParam) : 0;
}

KVT::String OrderCaption()
{
    return KVT::String(L"Order Incorrect");
}

KVT::String OrderMessage(int relation)
{
    switch (relation) {
    case 0:
        return KVT::String(L"The first value must be less than the second value.");
    case 1:
        return KVT::String(L"The first value must be greater than the second value.");
    case 2:
        return KVT::String(L"The first value must be less than or equal to the second value.");
    default:
        return KVT::String(L"The first value must be greater than or equal to the second value.");
    }
}

// GetValue stores each control before reading it, so the comparison uses what the edits show now.
// With 5 and 5, relations 0 and 1 fail while 2 and 3 hold.
bool tOrderedPair::CheckOrder()
{
    if (mCtrls.size() != 2)
        return true;
    auto* first = dynamic_cast<tValueCtrl*>(mCtrls[0].get());
    auto* second = dynamic_cast<tValueCtrl*>(mCtrls[1].get());
    if (!first || !second)
        return true;
    const double a = first->GetValue();
    const double b = second->GetValue();
    switch (mRelation) {
    case 0:
        return a < b;
    case 1:
        return a > b;
    case 2:
        return a <= b;
    default:
        return a >= b;
    }
}

bool tOrderedPair::ValidateAll()
{
    const bool valid = tCtrlList::ValidateAll();
    const bool ordered = CheckOrder();
    return valid && ordered;
}

void tOrderedPair::OnControlChanged(int controlId)
{
    tCtrlList::OnControlChanged(controlId);
    if (mCtrls.size() != 2)
        return;
    // IsValid stands left of && so that the second binding is asked, and thereby stored, even when
    // the first is invalid.
    bool allValid = true;
    for (auto& binding : mCtrls)
        allValid = binding->IsValid() && allValid;
    // The order message sits on the first binding whichever one changed. With relation 0 and
    // values 5 and 3 it appears there; changing the second to 8 makes the order hold, and the
    // first binding returns to its own state.
    tCtrl& first = *mCtrls[0];
    if (allValid && !CheckOrder())
        first.SetMark(true, OrderCaption(), OrderMessage(mRelation));
    else
        first.ShowError(!first.IsValid());
}

// Add gives ownership to mCtrls; mHead is a plain second pointer to the same object and must not
// be deleted separately.
tCheckedGroup::tCheckedGroup(const tCtrlContext& context)
    : mHead(new tCheckBox(kHeadId, kHeadSetting, context))
{
    Add(mHead);
}

void tCheckedGroup::LoadAll()
{
    // The head has to be loaded before ApplyHead reads its check state.
    tCtrlList::LoadAll();
    ApplyHead();
}

void tCheckedGroup::OnControlChanged(int controlId)
{
    tCtrlList::OnControlChanged(controlId);
    if (controlId == kHeadId)
        ApplyHead();
}

void tCheckedGroup::ApplyHead()
{
    const bool on = mHead->IsChecked();
    for (auto& binding : mCtrls) {
        if (binding.get() == mHead)
            continue;
        binding->Enable(on);
        binding->OnChanged();
    }
}

} // namespace NX

// A page's bindings: an owning list that fans load, store, validation, enabling and control
// notifications out over its bindings and nested lists; a pair that must keep an order; and a
// group that check box 1059 switches on and off.
#pragma once

#include "dialog/Ctrl.h"

#include <memory>
#include <vector>

namespace NX {

class tCheckBox;

class tCtrlList
{
public:
    tCtrlList() = default;
    virtual ~tCtrlList();
    tCtrlList(const tCtrlList&) = delete;
    tCtrlList& operator=(const tCtrlList&) = delete;

    // Both take ownership.
    virtual void AddList(tCtrlList* list);
    virtual void Add(tCtrl* binding);
    virtual void LoadAll();
    // Bindings that are hidden store nothing.
    virtual void StoreAll();
    // Stops at the first invalid binding or list.
    virtual bool ValidateAll();
    virtual void OnControlChanged(int controlId);
    virtual void SetHidden(int controlId, bool hidden);
    virtual void EnableAll(bool enable);
    // 0 when no binding has the id.
    virtual LRESULT Notify(int controlId, WPARAM wParam, LPARAM lParam);
    // In this list, then in the lists it holds (one level down); null when absent.
    tCtrl* FindCtrl(int controlId) const;

    size_t GetCount() const { return mCtrls.size(); }
    tCtrl* GetAt(size_t index) const { return mCtrls[index].get(); }

protected:
    tCtrl* FindOwn(int controlId) const;
    // The first nested list that holds a binding of that id itself.
    tCtrlList* FindHolder(int controlId) const;

    std::vector<std::unique_ptr<tCtrl>> mCtrls;
    std::vector<std::unique_ptr<tCtrlList>> mLists;
};

class tOrderedPair : public tCtrlList
{
public:
    // 0 first < second, 1 first > second, 2 first <= second, 3 and above first >= second.
    explicit tOrderedPair(int relation) : mRelation(relation) {}

    bool ValidateAll() override;
    // The changed binding shows its own mark; then the first binding's mark shows the order
    // message while the order fails with both values valid, else its own state.
    void OnControlChanged(int controlId) override;
    // True unless the pair holds two value bindings whose values break the relation.
    bool CheckOrder();

    int GetRelation() const { return mRelation; }

private:
    int mRelation;
};

// The caption and text of an order that a relation refuses.
KVT::String OrderCaption();
KVT::String OrderMessage(int relation);

class tCheckedGroup : public tCtrlList
{
public:
    static constexpr int kHeadId = 1059;
    static constexpr int kHeadSetting = 1009;

    explicit tCheckedGroup(const tCtrlContext& context);

    void LoadAll() override;
    void OnControlChanged(int controlId) override;

private:
    // Every binding but the head enabled as the head is checked, then re-validated.
    void ApplyHead();

    tCheckBox* mHead;
};

} // namespace NX

// The "Format Column" dialog: how many significant figures a parameter column shows (1 to 10),
// and whether the choice applies to all columns. The caller sets both, runs the dialog and,
// unless it was cancelled, reads both back.
#pragma once

#include "hostclient/DialogBase.h"

#include <cstdint>

class IntEdit;

namespace OWL {
class TCheckBox;
class TUpDown;
} // namespace OWL

namespace TableView {

class SigFigDialog : public KVT::DialogBase
{
public:
    static constexpr int kResourceId = 1004;
    static constexpr int kFiguresEditId = 1001;
    static constexpr int kApplyToAllId = 1002;
    static constexpr int kUpDownId = 1003;
    static constexpr int32_t kMinFigures = 1;
    static constexpr int32_t kMaxFigures = 10;

    // module: where the dialog's template is; null takes the parent's.
    explicit SigFigDialog(OWL::TWindow* parent, OWL::TModule* module = nullptr);
    ~SigFigDialog() override;

    int32_t GetSigFigs() const { return mSigFigs; }
    void SetSigFigs(int32_t figures) { mSigFigs = figures; }
    bool GetApplyToAll() const { return mApplyToAll; }
    void SetApplyToAll(bool on) { mApplyToAll = on; }

    IntEdit& GetFiguresEdit() const { return *mEdit; }
    OWL::TCheckBox& GetApplyToAllBox() const { return *mCheckBox; }
    OWL::TUpDown& GetUpDown() const { return *mUpDown; }

protected:
    void SetupWindow() override;
    void OnOk();

private:
    IntEdit* mEdit;
    OWL::TCheckBox* mCheckBox;
    OWL::TUpDown* mUpDown;
    int32_t mSigFigs = 4;
    bool mApplyToAll = false;

    DECLARE_RESPONSE_TABLE(SigFigDialog);
};

} // namespace TableView

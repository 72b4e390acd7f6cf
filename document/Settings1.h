// The settings of one source channel: detection, baseline and calculation settings
// (numbers 1000 to 1041), then one table-display switch per parameter (number = parameter id).
#pragma once

#include "document/SettingsGroup.h"

#include <unknwn.h>

namespace NX::Doc {

class NXSetting_VYDetSet;
class ParamTable;

class Settings1 : public SettingsGroup
{
public:
    // The table decides to which types each display switch applies: those whose column holds
    // the switch's parameter.
    explicit Settings1(const ParamTable& table);

    // The earlier stored form had a tau switch (1019) where now the tau mode (1037) is.
    void AfterLoad() override;

    // Gives setting 1010 an object of the sibling extension when it has none and the host
    // document's extension service makes one (the waiting text goes to it), then tells the
    // object the channel. hostDocument may be null.
    void AttachDetectionSet(IUnknown* hostDocument);
    NXSetting_VYDetSet* GetDetectionSetting() const;

    // The source channel of the group, as setting 2001 names it; -1 until set.
    int32_t mChannel = -1;
};

} // namespace NX::Doc

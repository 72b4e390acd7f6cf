// Base of a graph engine: initialised once the first full drawing ran.
#pragma once

#include "platform/owl/Rect.h"

namespace MGraph1 {

class GraphBase
{
public:
    virtual ~GraphBase() = default;
    virtual void Layout(const OWL::TRect& client) = 0;
    virtual void OnFirstDraw() {}

    bool IsInitialised() const { return mInitialised; }

protected:
    bool mInitialised = false;
};

} // namespace MGraph1

// The host's drag-scale axis controls, as the graph and trace-plotting libraries obtain them.
#pragma once

#include "platform/hostapi/IDragScale.h"

// The host's factory, asked for once per process and kept without a reference (the host keeps
// it alive for the process); null when the host has none. Callers add their own reference
// while they use it. A framework that cannot be reached is asked again next time.
IDragScaleFactory* GetDragScaleFactory();

// A control without window from the factory's Create(a, b, c); *control stays null, with
// E_FAIL, when there is no factory.
HRESULT CreateDragScaleControl(IDragScale** control, int a, int b, int c);

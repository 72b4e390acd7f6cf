// What makes the objects of the views that the analysis document keeps. The document library
// links no view: the views implement the factory and module registration installs it, as it
// installs the settings dialog's run. A document takes the factory installed when it is made.
#pragma once

#include "document/IDocTableData.h"
#include "platform/hostapi/ComRef.h"

namespace NX::Doc {

class NXDoc;

class IDocViewFactory
{
public:
    // The Table View's data of the document (which outlives it), with a reference; null when
    // it cannot be made.
    virtual ComRef<IDocTableData> MakeTableData(NXDoc& document) = 0;

protected:
    ~IDocViewFactory() = default;
};

// The factory that new documents take (none: they keep no view data); it lives as long as the
// module. Returns the one it replaces.
IDocViewFactory* SetDocViewFactory(IDocViewFactory* factory);
IDocViewFactory* GetDocViewFactory();

} // namespace NX::Doc

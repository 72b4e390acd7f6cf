// How the stand-in host opens a data document over a data file: the document, and the
// services that the host's installed extensions attach to every data document.
#pragma once

#include "host/data/DataDocument.h"
#include "host/framework/Framework.h"
#include "platform/hostapi/ComRef.h"

namespace Host {

struct DataDocumentOptions
{
    // The sibling cycle-measuring extension's detection service (when it is installed).
    bool cycleExtension = true;
};

ComRef<DataDocument> CreateDataDocument(Framework& framework, ComRef<DataFile> file,
                                        const DataDocumentOptions& options = {});

} // namespace Host

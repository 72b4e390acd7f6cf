/*
 * Wraps a data file in a new document, gives it the framework and then, if the options ask for it,
 * attaches the detection service. A null file or a failed attach throws instead of returning a
 * document.
 */
#include "host/DataDocumentFactory.h"

#include "host/vy/CycleExtension.h"

#include <stdexcept>

namespace Host {

ComRef<DataDocument> CreateDataDocument(Framework& framework, ComRef<DataFile> file,
                                        const DataDocumentOptions& options)
{
    if (!file)
        throw std::invalid_argument("a data document needs its data file");
    auto document = ComRef<DataDocument>::Adopt(new DataDocument(std::move(file)));
    document->SetFramework(framework);
    if (options.cycleExtension && FAILED(VY::AttachDetectionService(framework, *document.Get())))
        throw std::runtime_error("the detection service could not be attached");
    return document;
}

} // namespace Host

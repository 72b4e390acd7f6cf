/*
 * Holds one process-wide factory pointer, null until set; setting swaps atomically and returns the
 * previous pointer, deleting nothing.
 */
#include "document/IDocViewFactory.h"

#include <atomic>

namespace NX::Doc {

namespace {

std::atomic<IDocViewFactory*> gDocViewFactory{nullptr};

} // namespace

IDocViewFactory* SetDocViewFactory(IDocViewFactory* factory)
{
    return gDocViewFactory.exchange(factory);
}

IDocViewFactory* GetDocViewFactory()
{
    return gDocViewFactory.load();
}

} // namespace NX::Doc

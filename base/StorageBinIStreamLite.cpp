/*
 * Attaches the reader's own buffer to the stream before the header is read, and detaches it at the
 * end.
 */
#include "base/StorageBinIStreamLite.h"

StorageBinIStreamLite::StorageBinIStreamLite(IStream* stream) : KVT::BinIStream(&mStorageBuffer, false)
{
    if (!mStorageBuffer.Attach(stream))
        SetBad(kStateNoBuffer);
    ReadHeader();
}

StorageBinIStreamLite::~StorageBinIStreamLite()
{
    mStorageBuffer.Detach();
}

#include "base/StorageBinOStreamLite.h"

StorageBinOStreamLite::StorageBinOStreamLite(IStream* stream) : KVT::BinOStream(&mStorageBuffer, false)
{
    if (mStorageBuffer.Attach(stream))
        WriteHeader();
    else
        SetBad(kStateNoBuffer);
}

StorageBinOStreamLite::~StorageBinOStreamLite()
{
    mStorageBuffer.Detach();
}

HRESULT StorageBinOStreamLite::Close()
{
    KVT::BinOStream::Close();
    IStream* stream = mStorageBuffer.GetStream();
    if (!stream)
        return E_FAIL;
    // What is still in the buffer belongs to the discarded content too.
    mStorageBuffer.DiscardPending();
    ULARGE_INTEGER zero{};
    return stream->SetSize(zero);
}

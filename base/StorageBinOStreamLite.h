// Binary writer over a COM IStream with its own buffer; writes the header word
// of the current version on construction and the pending bytes when it ends.
#pragma once

#include "base/BinOStream.h"
#include "base/StorageStreamBuf.h"

class StorageBinOStreamLite : public KVT::BinOStream
{
public:
    explicit StorageBinOStreamLite(IStream* stream);
    ~StorageBinOStreamLite() override;

    // Discards everything written: back to the start, then the stream is cut
    // to length 0. Returns the result of that truncation.
    HRESULT STDMETHODCALLTYPE Close() override;

private:
    StorageOutStreamBuf mStorageBuffer;
};

// Binary reader over a COM IStream with its own buffer; reads the header word
// on construction.
#pragma once

#include "base/BinIStream.h"
#include "base/StorageStreamBuf.h"

class StorageBinIStreamLite : public KVT::BinIStream
{
public:
    explicit StorageBinIStreamLite(IStream* stream);
    ~StorageBinIStreamLite() override;

private:
    StorageInStreamBuf mStorageBuffer;
};

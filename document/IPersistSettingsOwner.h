// What the document's settings stream asks of the analysis document that embeds it: whether
// the stream was handed to the host, the document's parameter table, and the two records of
// the Table View that ride inside the stream (the table view manager's state and the Table
// View data's column formats).
#pragma once

#include "base/BinIStream.h"
#include "base/BinOStream.h"
#include "document/ParamTable.h"

#include <windows.h>

namespace NX::Doc {

class IPersistSettingsOwner
{
public:
    // The stream object was handed to the host (the document's persistence registration).
    virtual bool IsPersistRegistered() const = 0;
    // The table over which a new settings collection is built.
    virtual const ParamTable& GetParamTable() const = 0;
    // Channels of the recording under the document; 0 when it cannot tell.
    virtual int32_t GetChannelCount() const = 0;

    // The table view manager's state record.
    virtual void SaveTableState(KVT::BinOStream& out) = 0;
    // S_OK only when the record was read whole; throws XKVT for a record of a later version.
    virtual HRESULT LoadTableState(KVT::BinIStream& in) = 0;
    // The Table View data's column formats.
    virtual void SaveColumnFormats(KVT::BinOStream& out) = 0;
    // True only when the block was read whole.
    virtual bool LoadColumnFormats(KVT::BinIStream& in) = 0;

protected:
    ~IPersistSettingsOwner() = default;
};

} // namespace NX::Doc

/*
 * Collects what an event's text needs from the analysis state of its data file, and makes the
 * class objects that ask for it. The draw-class template calls MakeEventTextContext when its
 * policy needs a number or measurements.
 */
#include "document/EventDrawClass.h"

#include "base/KVTPosition.h"
#include "document/DrevikDataChildData.h"
#include "hostclient/DocumentHelpers.h"
#include "platform/hostapi/IHostDataFile.h"

namespace DrevikClient {

NX::Enum::EventTextContext MakeEventTextContext(IUnknown* recordData, LONG record, LONG tick,
                                                double secondsPerTick, bool measures)
{
    NX::Enum::EventTextContext context;
    context.secondsPerTick = secondsPerTick;
    ComRef<IHostDataFile> file;
    if (recordData)
        recordData->QueryInterface(IID_IHostDataFile, file.OutVoid());
    NX::Doc::DrevikDataChildData* child = NX::Doc::DrevikDataChildData::GetOrCreate(file.Get());
    // A missing child and an unknown position both give -1, shown as 0; stored number 4 is shown
    // as 5.
    const long stored = child ? child->FindEventNumber(KVTPosition{tick, record}.ToKey()) : -1;
    context.number = stored + 1;
    if (measures && child) {
        LONGLONG reference = 0;
        if (SUCCEEDED(child->GetSourceRef(&reference))) {
            const int32_t channel = NX::SourceRef::FromBits(reference).mChannel;
            // A failed lookup may have written part of the unit, so it is reset to an empty one.
            if (channel >= 0 && !GetChannelUnitsText(recordData, channel, record, context.unit, false))
                context.unit = KVT::PrefixedUnit();
        }
    }
    return context;
}

std::vector<ComRef<IHUXClassObject>> MakeEventDrawClasses()
{
    std::vector<ComRef<IHUXClassObject>> made;
    // With room reserved, push_back never has to reallocate while the objects are handed over.
    made.reserve(5);
    made.push_back(ComRef<IHUXClassObject>::Adopt(new PkStmDetDrawClass));
    made.push_back(ComRef<IHUXClassObject>::Adopt(new GeneralDrevikViewDrawClass));
    made.push_back(ComRef<IHUXClassObject>::Adopt(new PSDrawClass));
    made.push_back(ComRef<IHUXClassObject>::Adopt(new GeneralPreviewDrawClass));
    made.push_back(ComRef<IHUXClassObject>::Adopt(new NoDrawClass));
    return made;
}

} // namespace DrevikClient

// The document's three command message classes, by which the host, its scripts and the
// Table View ask for Analyze, Copy to Data Sheet and Clear Analysis by name.
#include "document/NXDoc.h"

#include "hostclient/MsgIdMessageClassObject.h"
#include "hostclient/TypeIds.h"

namespace NX::Doc {

void BuildMessageClasses()
{
    // Each class pushes itself at the head of the module's list as it is made, so the host
    // registers them in the reverse of this order.
    static KVT::MsgIdMessageClassObject<NXAnalyzeMsgId> analyze(
        KVT::String(L"NX_Analyze"), KVT::String(L"Norvex"),
        KVT::String(L"Performs a Norvex analysis on the current analysis channel using the current mode: "
                    L"Whole-channel or Selection."));
    static KVT::MsgIdMessageClassObject<NXCopyToDataSheetMsgId> copyToDataSheet(
        KVT::String(L"NX_TableView_CopyToDataSheet"), KVT::String(L"Norvex"),
        KVT::String(L"Copies data from the selected rows in the Norvex Table View to the Data Sheet."));
    static KVT::MsgIdMessageClassObject<NXClearAnalysisMsgId> clearAnalysis(
        KVT::String(L"NX_ClearAnalysis"), KVT::String(L"Norvex"),
        KVT::String(L"Clears the analysis on the current analysis channel using the current mode: "
                    L"Whole-channel or Selection."));
}

} // namespace NX::Doc

/*
 * Starts a print job by passing the document name and output target to StartDocW.
 */
#include "platform/owl/PrintDC.h"

namespace OWL {

int TPrintDC::StartDoc(LPCWSTR docName, LPCWSTR output)
{
    DOCINFOW info{};
    info.cbSize = sizeof(info);
    info.lpszDocName = docName;
    info.lpszOutput = output;
    return ::StartDocW(Handle, &info);
}

} // namespace OWL

/*
 * Passes a drag's begin and end to the receivers as stack messages, valid during Send only, and
 * supplies a default range.
 */
#include "graph/GraphDragScale.h"

namespace MGraph1 {

int GraphDragScale::NotifyBeginDrag(int id)
{
    const MsgBeginDrag message(id);
    Send(&message);
    return 0;
}

int GraphDragScale::NotifyEndDrag(int id)
{
    const MsgEndDrag message(id);
    Send(&message);
    return 0;
}

void GraphDragScale::GetRange(double& lower, double& upper)
{
    lower = 0.0;
    upper = 1.0;
}

} // namespace MGraph1

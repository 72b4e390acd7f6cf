#include "views/DocViewFactory.h"

#include "document/IDocViewFactory.h"
#include "views/DocTableViewSource.h"
#include "views/TableViewData.h"

#include <memory>

namespace NX {

namespace {

class DocViewFactory : public Doc::IDocViewFactory
{
public:
    ComRef<Doc::IDocTableData> MakeTableData(Doc::NXDoc& document) override
    {
        return ComRef<Doc::IDocTableData>::Adopt(
            new TableViewData(std::make_unique<DocTableViewSource>(document)));
    }
};

} // namespace

void InstallDocViewFactory()
{
    // Lives as long as the module: documents keep a pointer to it.
    static DocViewFactory factory;
    Doc::SetDocViewFactory(&factory);
}

} // namespace NX

// The views' side of the analysis document's view factory: what the document keeps of the
// views (the Table View's data over its runner) is made here.
#pragma once

namespace NX {

// Installs the factory for the documents made from now on (module registration does, and tests
// that open documents with their views).
void InstallDocViewFactory();

} // namespace NX

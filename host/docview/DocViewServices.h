// Puts the document and view services of the stand-in into the framework's object factory.
#pragma once

#include "host/framework/Framework.h"

namespace Host {

class CommandFactory;

// Registers the document-site, document-class-site, command and command-list factories and
// the generic class object of view classes under their fixed ids; returns the command
// factory (owned by the framework).
CommandFactory& InstallDocViewServices(Framework& framework);

} // namespace Host

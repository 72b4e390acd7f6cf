// Declared with the other table interfaces.
#pragma once

#include "tableview/ITableDataManager.h"

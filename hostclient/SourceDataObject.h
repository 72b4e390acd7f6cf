// New, empty host record-data objects, made by the host's record-data factory.
#pragma once

#include "platform/hostapi/IHostRecordData.h"

#include "platform/hostapi/ComRef.h"

// Replaces what out held with a new record-data object; null when the host cannot make one.
void MakeSourceDataObject(ComRef<IHostRecordData>& out);
// The same with one reference for the caller; with a null out the object is released again.
void GetSourceDataObject(IHostRecordData** out);

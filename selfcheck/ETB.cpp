/*
 * Hands the current configuration and event size to the standard routines, so Configure must have
 * run before.
 */
#include "selfcheck/ETB.h"

#include "selfcheck/StandardRoutines.h"

void ETB::SetOwner()
{
    SetOwnerText(KVT::String(L"selfcheck"), false);
}

void ETB::EventEnumTestNextOffline()
{
    stdtests::TestNextOffline(mConfig, mEventSize);
}

void ETB::EventEnumTestNextOnline()
{
    stdtests::TestNextOnline(mConfig, mEventSize);
}

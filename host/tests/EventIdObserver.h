// An observer that keeps the id of every event it hears, in order.
#pragma once

#include "host/com/ComObject.h"
#include "platform/hostapi/ISubject.h"

#include <vector>

namespace HostTests {

class EventIdObserver : public Host::ComObject<IObserver>
{
public:
    HRESULT STDMETHODCALLTYPE RegisterWith(ISubject*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnNotify(ISubject*, unsigned long id, ULONG_PTR, void*) override
    {
        heard.push_back(id);
        return S_OK;
    }

    std::vector<unsigned long> heard;
};

} // namespace HostTests

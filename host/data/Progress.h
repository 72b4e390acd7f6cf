// A progress display without a window: it keeps the texts and steps it was given (tests
// and the command-line host read them back) and reports a cancel once a set percentage
// is reached.
#pragma once

#include "host/com/ComObject.h"
#include "platform/hostapi/IHostProgress.h"

#include <string>
#include <vector>

namespace Host {

class Progress : public ComObject<IHostProgress>
{
public:
    // cancelAt: the percentage at which Step answers "cancelled"; above 100 never.
    explicit Progress(LONG cancelAt = 101) : mCancelAt(cancelAt) {}

    HRESULT STDMETHODCALLTYPE Open(LONG, BSTR title, BSTR text, BSTR, LONG, IHostProgress** progress) override
    {
        if (!progress)
            return E_POINTER;
        mTitle = title ? title : L"";
        mTexts.push_back(text ? text : L"");
        mOpen = true;
        AddRef();
        *progress = this;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetText(BSTR text) override
    {
        mTexts.push_back(text ? text : L"");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Step(LONG percent) override
    {
        mSteps.push_back(percent);
        return percent >= mCancelAt ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override
    {
        mOpen = false;
        return S_OK;
    }

    const std::wstring& Title() const { return mTitle; }
    const std::vector<std::wstring>& Texts() const { return mTexts; }
    const std::vector<LONG>& Steps() const { return mSteps; }
    bool IsOpen() const { return mOpen; }

private:
    LONG mCancelAt;
    bool mOpen = false;
    std::wstring mTitle;
    std::vector<std::wstring> mTexts;
    std::vector<LONG> mSteps;
};

} // namespace Host

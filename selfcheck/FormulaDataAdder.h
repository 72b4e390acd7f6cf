// The test data adder that the self-checks make: each channel's samples are an expression
// of time in the host's language ("5*sin(10*t)"), computed by the host's formula source.
#pragma once

#include "selfcheck/DataAdderBase.h"

#include <string>
#include <vector>

class FormulaDataAdder : public DataAdderBase
{
public:
    // dataObject as for DataAdderBase. A new adder has 10240 ticks per record.
    explicit FormulaDataAdder(IUnknown* dataObject);

    // One expression and one rate per channel (no expression: one channel "1" at 1000 per
    // second); the channels to sample default to all of them when none were chosen.
    void SetUp(const std::vector<std::wstring>& expressions, int ticks, std::vector<double> rates);
    // One complete record: set up, start, all ticks, finish.
    void AddRecord(const std::vector<std::wstring>& expressions, int ticks, std::vector<double> rates,
                   double startTime);
    // The same with one rate for every channel.
    void AddRecord(const std::vector<std::wstring>& expressions, int ticks, double rate, double startTime);
    // An open record without ticks: the caller adds them with AddTicks and ends it with
    // FinishRecord.
    void StartRecord(const std::vector<std::wstring>& expressions, int ticks, std::vector<double> rates,
                     double startTime);
    void StartRecord(const std::vector<std::wstring>& expressions, int ticks, double rate, double startTime);

    const std::vector<std::wstring>& GetExpressions() const { return mExpressions; }

    // IUnknown: IUnknown and IDrevikDataSource.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // The host asks for a channel's samples when it starts reading the record: the formula
    // source of its expression at its rate, from tick 0.
    HRESULT STDMETHODCALLTYPE GetChannelData(LONG reserved, LONG chan, IUnknown** samples) override;

private:
    std::vector<std::wstring> mExpressions;
};

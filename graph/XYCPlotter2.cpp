#include "graph/XYCPlotter2.h"

#include <algorithm>

namespace MGraph1 {

int XYCPlotter2::sPass = 0;

namespace {

// One reader's place in its chunk. Readers may deliver fewer values than asked for, so each
// refills on its own.
template <class TReader, class T> class ChunkCursor
{
public:
    ChunkCursor(TReader* reader, T* buffer) : mReader(reader), mBuffer(buffer) {}

    // The next value, reading at most `wanted` more when the chunk is used up; false when the
    // reader delivers none. What a reader claims beyond `wanted` is not believed.
    bool Next(T& value, int wanted)
    {
        if (mAt == mHave) {
            mAt = 0;
            mHave = std::clamp(mReader->Read(mBuffer, wanted), 0, wanted);
            if (mHave == 0)
                return false;
        }
        value = mBuffer[mAt++];
        return true;
    }

private:
    TReader* mReader;
    T* mBuffer;
    int mHave = 0;
    int mAt = 0;
};

} // namespace

void XYCPlotter2::Draw(OWL::TDC& dc, OWL::TDC* attributeDc, const OWL::TRect& plot, const OWL::TRect& client)
{
    DrawPoints(*this, GetTypedData(), dc, attributeDc, plot, client);
}

void XYCPlotter2::DrawSeries(OWL::TDC& dc, const DrawParameters& p)
{
    const int pass = NextPass(sPass);
    if (p.count < 1 || !p.x || !p.y)
        return;
    XYCPointPass::Setup setup = PassSetup(*this, p, pass);
    setup.honourNoHintsBit = false;
    setup.tickMissingY = false;
    XYCPointPass points(dc, setup);

    ChunkCursor xs(p.x, mXChunk);
    ChunkCursor ys(p.y, mYChunk);
    ChunkCursor colours(p.colours, mColourChunk);
    for (int done = 0; done < p.count; ++done) {
        // A reader that runs dry before count values ends the drawing.
        const int wanted = std::min(kChunk, p.count - done);
        float x = 0, y = 0;
        COLORREF colour = p.colour;
        if (!xs.Next(x, wanted) || !ys.Next(y, wanted) || (p.colours && !colours.Next(colour, wanted)))
            break;
        points.Add(x, y, colour);
    }
    if (const XYCPlotData2* data = GetTypedData())
        points.Finish(*data);
}

} // namespace MGraph1

// A static text that carries its own error glyph just after the end of its text, so that a label
// can show that its field has a problem.
#pragma once

#include "controls/ErrorProvider.h"
#include "platform/owl/Static.h"

namespace KVTControls {

// The glyph's top-left for a static at staticRect (parent client pixels) whose text measures
// textWidth (0: no text): 5 pixels after the text, centred on the static plus one.
OWL::TPoint PlaceGlyphAfterText(const OWL::TRect& staticRect, int textWidth, bool hasText,
                                const OWL::TSize& glyph);

class StaticTextErrorProvider : public OWL::TStatic
{
public:
    // The glyph of a static-text provider; it tells its owner when it goes.
    class MoveableErrProv : public ErrorProvider
    {
    public:
        MoveableErrProv(StaticTextErrorProvider& owner, OWL::TWindow* parent, int x, int y)
            : ErrorProvider(parent, x, y), mOwner(&owner)
        {
        }
        ~MoveableErrProv() override;

    private:
        friend class StaticTextErrorProvider;
        StaticTextErrorProvider* mOwner;
    };

    // Over a static control of a dialog template; the glyph is made beside it.
    StaticTextErrorProvider(OWL::TWindow* parent, int resId);
    ~StaticTextErrorProvider() override;

    // Sets the text and moves the glyph after it.
    void SetText(LPCWSTR text);
    // The glyph's texts, and whether it shows.
    void SetError(bool show, const KVT::String& title, const KVT::String& message);
    MoveableErrProv* GetErrorGlyph() const { return mErrorGlyph; }

protected:
    void SetupWindow() override;
    void EvMove(const OWL::TPoint& clientOrigin);

private:
    // Moves the glyph after the text; whether it moved.
    bool PlaceGlyph();
    void PlaceAndRepaint();

    // Owned; also a child object of the parent, which may delete it first (then it clears this).
    MoveableErrProv* mErrorGlyph = nullptr;

    DECLARE_RESPONSE_TABLE(StaticTextErrorProvider);
};

} // namespace KVTControls

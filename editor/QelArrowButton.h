#pragma once

#include "editor/MomentaryButton.h"

namespace harlune
{

/** The preset bar's previous and next arrows: a box rounded on its outer side
    with a triangle in it. Always momentary; unlike the text button it
    darkens during its flash. */
class QelArrowButton : public MomentaryButton
{
public:
    QelArrowButton();
    ~QelArrowButton() override = default;

    /** Points it left (previous) or right (next), makes it momentary and
        click-toggling, sets its colours and takes it out of keyboard focus. */
    void initialise (bool shouldPointLeft);

    bool pointsLeft = false;
    juce::Colour fillColour { 0x00000000 };
    juce::Colour lineColour { 0x00000000 };

protected:
    /** Draws from the toggle state alone; hover and press are not shown. */
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    void drawArrow (juce::Graphics& g) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QelArrowButton)
};

} // namespace harlune

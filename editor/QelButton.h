#pragma once

#include "editor/MomentaryButton.h"

namespace harlune
{

/** The flat text button: a rounded outline and a centred text, bright while
    the toggle state is on and dimmed while it is off. */
class QelButton : public MomentaryButton
{
public:
    QelButton();
    ~QelButton() override = default;

    /** Sets the texts and the mode, the panel's colours, no keyboard focus,
        and makes a click toggle the state. */
    void initialise (const juce::String& buttonText, bool isMomentary);

    /** The text drawn, a copy of its own next to the framework button's. */
    juce::String text;
    juce::Colour fillColour { 0x00000000 };
    juce::Colour lineColour { 0x00000000 };

protected:
    /** Draws from the toggle state alone; hover and press are not shown. */
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QelButton)
};

} // namespace harlune

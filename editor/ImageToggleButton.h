#pragma once

#include "editor/MomentaryButton.h"

namespace harlune
{

/** The LED push button: a red LED, lit while the toggle state is on, above a
    square cap in one of three colours. The panel sets style and mode. */
class ImageToggleButton : public MomentaryButton
{
public:
    ImageToggleButton();
    ~ImageToggleButton() override = default;

    /** Cap colour: 0 grey, 1 amber, 2 orange; any other value draws grey. */
    int style = 0;

protected:
    /** Draws from the toggle state alone; hover and press are not shown. */
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageToggleButton)
};

} // namespace harlune

/*
 * Sets up and paints the flat text button: initialise stores the label, mode and colours that
 * paintButton reads later, so the button draws no text of its own until initialise has run.
 */
#include "editor/QelButton.h"

namespace harlune
{

QelButton::QelButton()
    : MomentaryButton (juce::String())
{
}

void QelButton::initialise (const juce::String& buttonText, bool isMomentary)
{
    setButtonText (buttonText);
    momentary = isMomentary;
    text = buttonText;
    setWantsKeyboardFocus (false);
    fillColour = juce::Colour (0x00000000);
    lineColour = juce::Colour (0xffa0a0a0);
    setClickingTogglesState (true);
}

void QelButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.fillAll (fillColour);

    g.setColour (lineColour.contrasting (getToggleState() ? 0.0f : 0.3f));
    // Inset by half a pixel so that the one-pixel outline lies on whole pixels and stays inside
    // the button's bounds.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) w - 1.0f, (float) h - 1.0f, 5.0f, 1.0f);

    // No font of its own: the context's default face, plain, 14 pixels.
    g.drawText (text, 0, 0, w, h, juce::Justification::centred, false);
}

} // namespace harlune

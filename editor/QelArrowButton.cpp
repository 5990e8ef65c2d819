#include "editor/QelArrowButton.h"

namespace harlune
{

QelArrowButton::QelArrowButton()
    : MomentaryButton (juce::String())
{
}

void QelArrowButton::initialise (bool shouldPointLeft)
{
    pointsLeft = shouldPointLeft;
    momentary = true;
    setClickingTogglesState (true);
    fillColour = juce::Colour (0x00000000);
    lineColour = juce::Colour (0xff969696);
    setWantsKeyboardFocus (false);
}

void QelArrowButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // The box reaches 4.5 pixels past the side that faces the preset name, so
    // that side is cut off square and only the outer corners show rounded.
    const juce::Rectangle<float> box (pointsLeft ? 0.5f : -4.5f, 0.5f, w + 4.0f, h - 1.0f);

    g.setColour (fillColour);
    g.fillRoundedRectangle (box, 5.0f);

    g.setColour (lineColour.contrasting (getToggleState() ? 0.3f : 0.0f));
    g.drawRoundedRectangle (box, 5.0f, 1.0f);

    drawArrow (g);
}

void QelArrowButton::drawArrow (juce::Graphics& g) const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    juce::Path triangle;

    if (pointsLeft)
        triangle.addTriangle (5.0f, h * 0.5f, w - 5.0f, 5.0f, w - 5.0f, h - 5.0f);
    else
        triangle.addTriangle (w - 5.0f, h * 0.5f, 5.0f, 5.0f, 5.0f, h - 5.0f);

    g.fillPath (triangle);
}

} // namespace harlune

/*
 * Paints the switch as a dark rounded slot with a shaded round knob, a circle the width of the
 * slot, at one of n evenly spaced heights picked by rounding the slider value.
 */
#include "editor/FilmStripKnob.h"

namespace harlune
{

void FilmStripKnob::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // A switch needs two positions at least; fewer would put the knob nowhere.
    const auto n = juce::jmax (2, numPositions);

    // Rounds to the nearest position: with n 3 and value 0.6, (2 × 0.6 + 0.5) = 1.7 truncates to
    // 1.
    const auto k = (int) ((double) (n - 1) * getValue() + 0.5);
    // The top position puts the knob at y 0 and position 0 puts it at y h − w; with n 3 and k 1 it
    // sits halfway.
    const auto knobY = (1.0f - (float) k / (float) (n - 1)) * (h - w);

    g.setColour (juce::Colour (0xff454545));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, w * 0.5f);
    g.setColour (juce::Colour (0xff121212));
    g.fillRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, w * 0.5f);

    g.setColour (juce::Colour (0xffaaaaaa));
    g.fillEllipse (1.0f, knobY + 1.0f, w - 2.0f, w - 2.0f);

    juce::Path knob;
    knob.addEllipse (2.0f, knobY + 2.0f, w - 4.0f, w - 4.0f);
    juce::DropShadow (juce::Colour (0x66000000), 10, { 0, 3 }).drawForPath (g, knob);

    juce::ColourGradient face (juce::Colour (0xff898989), 0.0f, knobY, juce::Colour (0xff898989), w, knobY + w, false);
    face.addColour (0.5, juce::Colour (0xffaaaaaf));
    g.setGradientFill (face);
    g.fillEllipse (2.0f, knobY + 2.0f, w - 4.0f, w - 4.0f);
}

} // namespace harlune

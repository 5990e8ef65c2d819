/*
 * Draws the LED button from its toggle state alone. When the button is on, a soft red glow goes
 * down first. A small lamp follows, bright or dark red. Below it comes a square cap in the colour
 * that style picks. The cap's side is the width less 8 and its top is at y 28, so the cap ends at
 * y 20 + width.
 */
#include "editor/ImageToggleButton.h"

namespace harlune
{

namespace
{
    // Any style other than 1 or 2 falls to grey, negative values included.
    juce::Colour capColour (int style)
    {
        switch (style)
        {
            case 1: return juce::Colour (0xffab8b09);  // amber
            case 2: return juce::Colour (0xffa96c1c);  // orange
            default: return juce::Colour (0xffb8b9bb); // grey
        }
    }
} // namespace

ImageToggleButton::ImageToggleButton()
    : MomentaryButton ("no name")
{
}

void ImageToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = (float) getWidth();
    const auto cx = w * 0.5f;
    const auto capW = w - 8.0f;

    const auto on = getToggleState();

    if (on)
    {
        // A radial gradient centred on the lamp at (cx, 20) with a radius of about 28, from 20
        // across and 20 down. It is drawn before the lamp and cap so that they cover it.
        juce::ColourGradient glow (juce::Colour (0x44ff0000), cx, 20.0f, juce::Colour (0x00330000), cx + 20.0f, 40.0f, true);
        glow.addColour (0.5, juce::Colour (0x22550000));
        g.setGradientFill (glow);
        g.fillEllipse (cx - 20.0f, 0.0f, 40.0f, 40.0f);
    }

    g.setColour (juce::Colour (0xff020202));
    g.fillEllipse (cx - 5.0f, 15.0f, 10.0f, 10.0f);

    juce::ColourGradient lamp (juce::Colour (on ? 0xffaa0202 : 0xff440000), cx, 20.0f,
                               juce::Colour (on ? 0xff880202 : 0xff660000), cx + 5.0f, 25.0f, true);
    lamp.addColour (0.5, juce::Colour (on ? 0xff880100 : 0xff330000));
    g.setGradientFill (lamp);
    g.fillEllipse (cx - 4.0f, 16.0f, 8.0f, 8.0f);

    const auto base = capColour (style);

    // Three nested squares form the bevel: a near-black border, a body inset 1 pixel and a face
    // inset 3 pixels, each shaded from the base colour.
    g.setColour (juce::Colour (0xff020202));
    g.fillRoundedRectangle (4.0f, 28.0f, capW, capW, 4.0f);

    const auto shaded = base.interpolatedWith (juce::Colours::black, 0.2f);
    juce::ColourGradient body (base.brighter (0.8f), 4.0f + capW * 0.25f, 28.0f,
                               base.brighter (0.5f), 4.0f + capW - capW * 0.25f, 28.0f + capW, true);
    body.addColour (0.3, shaded);
    body.addColour (0.7, shaded);
    g.setGradientFill (body);
    g.fillRoundedRectangle (5.0f, 29.0f, capW - 2.0f, capW - 2.0f, 3.0f);

    const auto darkened = base.interpolatedWith (juce::Colours::black, 0.25f);
    juce::ColourGradient face (base, 4.0f, 28.0f, base, 4.0f + capW, 28.0f + capW, false);
    face.addColour (0.4, darkened);
    face.addColour (0.6, darkened);
    g.setGradientFill (face);
    g.fillRoundedRectangle (7.0f, 31.0f, capW - 6.0f, capW - 6.0f, 2.0f);
}

} // namespace harlune

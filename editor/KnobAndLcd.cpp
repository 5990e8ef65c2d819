/*
 * Draws the voice-tuning dialog's trimmer knob and LCD label, and writes a knob's name and value
 * into an information label. When the mouse enters a knob, it calls updateInfo; that hands the
 * name and value to its QelInfoLabel, which formats the value and sets the text of the juce::Label
 * it points to, sending no notification. The knob's paint turns the value 0..1 into an angle over
 * a 270-degree sweep and draws the arc and pointer from it. Until initialise gives the knob a
 * label, updateInfo does nothing.
 */
#include "editor/KnobAndLcd.h"

#include <cmath>
#include <iomanip>
#include <sstream>

namespace harlune
{

void QelInfoLabel::showValue (const juce::String& name, double value)
{
    std::ostringstream text;
    // Fixed notation gives exactly numDecimals digits after the point: 0.123 with 2 decimals gives
    // "0.12".
    text << std::fixed << std::setprecision (numDecimals) << value;
    label->setText (name + " " + juce::String (text.str()), juce::dontSendNotification);
}

//==============================================================================
void QelKnobComponent::initialise (QelInfoLabel* label, const juce::String& name)
{
    infoLabel = label;
    setName (name);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setRange (0.0, 1.0, 0.0000001);
    setMouseDragSensitivity (200);
    setWantsKeyboardFocus (false);
    bipolar = false;
    showArc = true;
    // Starts centred, which a bipolar knob reports as 0.
    setValue (0.5, juce::dontSendNotification);
}

void QelKnobComponent::mouseEnter (const juce::MouseEvent&)
{
    updateInfo();
    repaint();
}

void QelKnobComponent::mouseExit (const juce::MouseEvent&)
{
    // Leaves the label's text alone, so it keeps showing this knob after the mouse has left.
    repaint();
}

void QelKnobComponent::updateInfo()
{
    if (infoLabel == nullptr)
        return;

    const double value = getValue();
    // A bipolar knob reports −0.5 to 0.5: value 0.3 shows as "-0.20" with 2 decimals.
    infoLabel->showValue (getName(), bipolar ? value - 0.5 : value);
}

void QelKnobComponent::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const double value = getValue();

    g.setColour (findColour (juce::Slider::textBoxTextColourId, false));
    g.setFont (juce::Font ("Verdana", "Regular", 14.0f));
    g.drawText (getName(), juce::Rectangle<float> (0.0f, (float) (h - 13), (float) w, 10.0f),
                juce::Justification::horizontallyCentred, false);

    // The cap sits in the upper part of the box, 13/35 of the width down, so
    // that the name fits beneath it.
    const int cx = w / 2;
    const int cy = (int) (w * 0.37142857142857144);
    const auto r = (float) (w * 0.36);
    const auto fx = (float) cx;
    const auto fy = (float) cy;

    if (showArc)
    {
        juce::Path range;
        // Angles are radians clockwise from 12 o'clock. ±2.355 is about 135 degrees each way,
        // which leaves a 90-degree gap at the bottom; 0.2 is the inner hole as a share of the
        // radius.
        range.addPieSegment (fx - r, fy - r, 2.0f * r, 2.0f * r, -2.355f, 2.355f, 0.2f);
        g.setColour (juce::Colour (0x7f969696));
        g.fillPath (range);
    }

    // Value 0 gives −2.355, value 1 gives 2.355, and value 0.5 points straight up.
    const auto angle = (float) (value * 4.71 - 2.355);

    if (showArc)
    {
        juce::Path arc;
        // A bipolar arc starts at the top: value 0.75 fills from 0 to 1.1775, and value 0.25 fills
        // back to −1.1775.
        if (bipolar)
            arc.addPieSegment (fx - r, fy - r, 2.0f * r, 2.0f * r, 0.0f, (float) (((value - 0.5) * 2.0) * 2.355), 0.2f);
        else
            arc.addPieSegment (fx - r, fy - r, 2.0f * r, 2.0f * r, -2.355f, angle, 0.2f);
        g.setColour (juce::Colour (0x66b4b4b4));
        g.fillPath (arc);
    }

    // The three cap radii are truncated to whole pixels, so the outline, ring and cap stay
    // concentric on a pixel grid.
    const auto r1 = (float) (int) ((float) w * 0.27f);
    juce::Path body;
    body.addEllipse (fx - r1, fy - r1, 2.0f * r1, 2.0f * r1);
    juce::DropShadow (juce::Colour (0x44000000), 6, { 4, 4 }).drawForPath (g, body);
    g.setColour (juce::Colour (0xff0f0f0f));
    g.fillEllipse (fx - r1, fy - r1, 2.0f * r1, 2.0f * r1);

    const double r2 = (int) (w * 0.26);
    g.setColour (juce::Colour (0xff5f5c5c));
    g.fillEllipse ((float) (cx - r2), (float) (cy - r2), (float) (2.0 * r2), (float) (2.0 * r2));

    const double r3 = (int) (w * 0.24);
    const juce::Rectangle<float> cap ((float) (cx - r3), (float) (cy - r3), (float) (2.0 * r3), (float) (2.0 * r3));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1d1c1c), (float) (cx / 2), (float) (cy / 2),
                                             juce::Colour (0xff1a1a1a), (float) (cx + 5), (float) (cy + 5), true));
    g.fillEllipse (cap);
    g.setColour (juce::Colour (0x19000000));
    g.drawEllipse (cap, 1.0f);

    // The pointer runs from 30 % of the cap's radius out to its rim.
    const auto capRadius = (float) r3;
    // sqrt always gives a non-negative yd, so the angle picks the vertical direction: within ±1.57
    // the pointer points up, otherwise down.
    const float xd = capRadius * std::sin (angle);
    const float yd = std::sqrt (capRadius * capRadius - xd * xd);

    g.setColour (juce::Colour (0x99ffffff));
    if (-1.57 < (double) angle && (double) angle < 1.57)
        g.drawLine (fx + 0.3f * xd, fy - 0.3f * yd, fx + xd, fy - yd, 3.0f);
    else
        g.drawLine (fx + 0.3f * xd, fy + 0.3f * yd, fx + xd, fy + yd, 3.0f);
}

//==============================================================================
void QelLcdInfoLabelComponent::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    // Inset 2 pixels on each side. The fill goes first, then the text, and the grey border last so
    // that it lies on top.
    const juce::Rectangle<float> panel (2.0f, 2.0f, (float) (w - 4), (float) (h - 4));

    g.setColour (juce::Colour (0x7f46c846));
    g.fillRoundedRectangle (panel, 3.0f);

    g.setFont (juce::Font ("Electronic Highway Sign", "Regular", 15.0f));
    g.setColour (juce::Colour (0xff000000));
    // Starts the text 10 pixels in from the left, with 10 pixels kept clear at the right.
    g.drawFittedText (getText(), { 10, 1, w - 20, h }, juce::Justification::left, 0, 0.0f);

    g.setColour (juce::Colour (0xff969696));
    g.drawRoundedRectangle (panel, 3.0f, 0.7f);
}

} // namespace harlune

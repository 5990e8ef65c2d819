// The trimmer knob, its information texts and the LCD label, painted into
// images and read back by pixels.

#include "EditorTestSupport.h"
#include "editor/KnobAndLcd.h"
#include "editor/QelLookAndFeel.h"
#include "support/JuceGTest.h"

using namespace harlune;
using namespace harlune::test;

namespace
{
int brightness (juce::Colour c)
{
    return (c.getRed() + c.getGreen() + c.getBlue()) / 3;
}

/** A knob as the voice-tuning dialog sets it up (37 x 37, bipolar, no
        arc), writing its texts into a label. */
struct Knob
{
    Knob()
    {
        knob.initialise (&info, "Attack");
        knob.showArc = false;
        knob.bipolar = true;
        knob.setBounds (0, 0, 37, 37);
    }

    juce::Image paintAt (double value)
    {
        knob.setValue (value, juce::dontSendNotification);
        return paintComponent (knob, juce::Colour (0xff565656));
    }

    juce::Label label;
    QelInfoLabel info { &label, 2 };
    QelKnobComponent knob;
};
} // namespace

TEST (QelKnob, SetUp)
{
    QelKnobComponent knob;
    EXPECT_EQ (nullptr, knob.infoLabel);
    knob.updateInfo(); // nothing to write into

    juce::Label label;
    QelInfoLabel info (&label, 2);
    knob.initialise (&info, "Cutoff");
    EXPECT_EQ (&info, knob.infoLabel);
    EXPECT_EQ (str ("Cutoff"), knob.getName());
    EXPECT_EQ (juce::Slider::RotaryVerticalDrag, knob.getSliderStyle());
    EXPECT_EQ (juce::Slider::NoTextBox, knob.getTextBoxPosition());
    EXPECT_EQ (0.0, knob.getMinimum());
    EXPECT_EQ (1.0, knob.getMaximum());
    EXPECT_EQ (0.0000001, knob.getInterval());
    EXPECT_EQ (200, knob.getMouseDragSensitivity());
    EXPECT_FALSE (knob.getWantsKeyboardFocus());
    EXPECT_FALSE (knob.bipolar);
    EXPECT_TRUE (knob.showArc);
    EXPECT_EQ (0.5, knob.getValue());
}

TEST (QelKnob, InformationTexts)
{
    struct Case
    {
        bool bipolar;
        double value;
        const char* text;
    };
    const Case cases[] = {
        { true, 0.5, "Attack 0.00" },
        { true, 0.0, "Attack -0.50" },
        { true, 1.0, "Attack 0.50" },
        { true, 0.4999, "Attack -0.00" }, // just below the centre keeps its sign
        { true, 0.4951, "Attack -0.00" },
        { true, 0.494, "Attack -0.01" },
        { false, 0.25, "Attack 0.25" },
        { false, 0.0, "Attack 0.00" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        Knob k;
        k.knob.bipolar = c.bipolar;
        k.knob.setValue (c.value, juce::dontSendNotification);

        // Moving the knob does not write the text; entering it does.
        EXPECT_EQ (juce::String(), k.label.getText());
        k.knob.mouseEnter (mouseEvent (k.knob, { 18, 18 }, { 18, 18 }, {}));
        EXPECT_EQ (str (c.text), k.label.getText());
    }
}

TEST (QelKnob, PointerAtTheCentreAndBothEnds)
{
    Knob k;

    // The cap is centred at (18, 13) with radius 8; the pointer runs from
    // 2.4 to 8 pixels out. Pixels on each of the three pointer lines:
    const juce::Point<int> up { 18, 7 }, lowerLeft { 13, 17 }, lowerRight { 22, 17 };

    struct Case
    {
        double value;
        juce::Point<int> lit;
    };
    for (const auto& c : { Case { 0.5, up }, Case { 0.0, lowerLeft }, Case { 1.0, lowerRight } })
    {
        SCOPED_TRACE (c.value);
        const auto image = k.paintAt (c.value);

        for (const auto& p : { up, lowerLeft, lowerRight })
        {
            if (p == c.lit)
            {
                EXPECT_GT (brightness (image.getPixelAt (p.x, p.y)), 0x80) << p.toString();
            }
            else
            {
                EXPECT_LT (brightness (image.getPixelAt (p.x, p.y)), 0x30) << p.toString();
            }
        }

        // The cap's centre stays dark: the pointer starts 30 % out.
        EXPECT_LT (brightness (image.getPixelAt (18, 12)), 0x30);
        EXPECT_LT (brightness (image.getPixelAt (18, 13)), 0x30);
    }
}

TEST (QelKnob, NameBeneathTheCapInTheKnobsOwnColour)
{
    Knob k;
    juce::Component parent;
    parent.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xff00ff00));
    parent.addAndMakeVisible (k.knob);
    k.knob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffff0000));

    const auto image = k.paintAt (0.5);
    const auto red = inkBounds (image, [] (juce::Colour c)
                                { return c.getRed() > 0x90 && c.getGreen() < 0x60; });
    ASSERT_FALSE (red.isEmpty());
    EXPECT_GE (red.getY(), 23);
    EXPECT_LE (red.getBottom(), 37);
    EXPECT_NEAR (18.5, red.getCentreX(), 2.0);

    // Without its own colour it takes its look-and-feel's, not its parent's.
    k.knob.removeColour (juce::Slider::textBoxTextColourId);
    const auto again = k.paintAt (0.5);
    EXPECT_TRUE (inkBounds (again, [] (juce::Colour c)
                            { return c.getGreen() > 0x90 && c.getRed() < 0x60; })
                     .isEmpty());
}

TEST (QelKnob, RangeAndValueArcs)
{
    // Points on the arc's ring (radius 9 to 13.3 around (18, 13)), outside
    // the knob body: at 12, 3 and 9 o'clock.
    const juce::Point<int> top { 18, 2 }, right { 29, 13 }, left { 7, 13 };

    Knob k;
    k.knob.showArc = true;

    const auto centre = k.paintAt (0.5);
    const auto full = k.paintAt (1.0);
    const auto empty = k.paintAt (0.0);

    const auto at = [] (const juce::Image& image, juce::Point<int> p)
    { return brightness (image.getPixelAt (p.x, p.y)); };

    // Bipolar: the value arc runs from the top to the value.
    EXPECT_GT (at (full, right), at (centre, right) + 8);
    EXPECT_EQ (at (full, left), at (centre, left));
    EXPECT_GT (at (empty, left), at (centre, left) + 8);
    EXPECT_EQ (at (empty, right), at (centre, right));

    // The range arc alone at the centre: grey over the background.
    EXPECT_GT (at (centre, top), brightness (juce::Colour (0xff565656)));

    // Not bipolar: the value arc runs from the lower left to the value.
    k.knob.bipolar = false;
    const auto unipolarFull = k.paintAt (1.0);
    const auto unipolarEmpty = k.paintAt (0.0);
    EXPECT_GT (at (unipolarFull, left), at (unipolarEmpty, left) + 8);
    EXPECT_GT (at (unipolarFull, top), at (unipolarEmpty, top) + 8);
    EXPECT_EQ (at (unipolarEmpty, top), at (centre, top));

    // Below the knob the arc leaves a gap.
    EXPECT_EQ (at (unipolarFull, { 18, 25 }), at (unipolarEmpty, { 18, 25 }));
}

TEST (QelLcd, BoxOutlineAndText)
{
    QelLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    QelLcdInfoLabelComponent lcd;
    lcd.setBounds (0, 0, 80, 22);
    const auto isText = [] (juce::Colour c)
    { return c.getAlpha() > 0xc0 && brightness (c) < 0x40; };

    auto image = paintComponent (lcd);

    // The half-transparent green box from (2, 2) to (78, 20).
    const auto fill = image.getPixelAt (40, 11);
    EXPECT_NEAR (0x7f, fill.getAlpha(), 1);
    EXPECT_NEAR (0x46, fill.getRed(), 2);
    EXPECT_NEAR (0xc8, fill.getGreen(), 2);
    EXPECT_NEAR (0x46, fill.getBlue(), 2);

    // The grey outline, 0.7 wide on the box's edge, shows alone just outside
    // the fill.
    for (const auto& p : { juce::Point<int> { 1, 11 }, { 40, 1 } })
    {
        const auto outline = image.getPixelAt (p.x, p.y);
        EXPECT_GT (outline.getAlpha(), 0x30) << p.toString();
        EXPECT_EQ (outline.getRed(), outline.getGreen()) << p.toString();
        EXPECT_EQ (outline.getGreen(), outline.getBlue()) << p.toString();
    }
    for (const auto& p : { juce::Point<int> { 0, 11 }, { 79, 11 }, { 40, 0 }, { 40, 21 } })
        EXPECT_EQ (0, image.getPixelAt (p.x, p.y).getAlpha()) << p.toString();

    // Empty text: nothing but the box.
    EXPECT_TRUE (inkBounds (image, isText).isEmpty());

    // The text in black, left-justified in (10, 1, 60, 22); the label's own
    // justification does not count.
    lcd.setJustificationType (juce::Justification::centredRight);
    lcd.setText ("150.0 %", juce::dontSendNotification);
    image = paintComponent (lcd);
    const auto text = inkBounds (image, isText);
    ASSERT_FALSE (text.isEmpty());
    EXPECT_GE (text.getX(), 10);
    EXPECT_LE (text.getX(), 13);
    EXPECT_LE (text.getRight(), 70);
    EXPECT_GT (text.getWidth(), 25);

    // A text too long for the box is squeezed onto its one line.
    lcd.setText ("-0.5000 -0.5000 -0.5000 -0.5000", juce::dontSendNotification);
    image = paintComponent (lcd);
    const auto squeezed = inkBounds (image, isText);
    EXPECT_GE (squeezed.getX(), 10);
    EXPECT_LE (squeezed.getRight(), 70);
    EXPECT_LT (squeezed.getHeight(), 16);

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

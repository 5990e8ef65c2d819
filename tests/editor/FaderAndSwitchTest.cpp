// The fader (track and cap rendered once, cap placed by the value, relative
// drags) and the switch (knob snapped to the nearest position in the drawing
// only, drags sweeping 10 pixels per position).

#include "EditorTestSupport.h"
#include "editor/FilmStripKnob.h"
#include "editor/ImageSlider.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

    juce::uint8 red (const juce::Image& image, int x, int y)
    {
        return image.getPixelAt (x, y).getRed();
    }

    // A fader as the panel sets it up: final bounds first, then initialise.
    struct Fader
    {
        Fader()
        {
            slider.setBounds (0, 0, 60, 113);
            slider.initialise();
        }

        ImageSlider slider;
    };

    TEST (ImageSlider, DrawsNothingBeforeItsSetUp)
    {
        ImageSlider slider;
        slider.setBounds (0, 0, 60, 113);
        slider.setValue (0.5);

        const auto image = test::paintInto (60, 113, [&] (juce::Graphics& g)
                                            { slider.paint (g); });
        EXPECT_TRUE (test::inkBounds (image, [] (juce::Colour c)
                                      { return c.getAlpha() != 0; })
                         .isEmpty());
    }

    TEST (ImageSlider, CapStandsTravelTimesOneMinusValueBelowTheTop)
    {
        Fader fader;
        // The attachment makes the range continuous.
        fader.slider.setRange (0.0, 1.0, 0.0);

        const struct
        {
            double value;
            int capY;
        } cases[] = { { 1.0, 0 }, { 0.999, 0 }, { 0.75, 20 }, { 0.5, 41 }, { 0.25, 62 }, { 0.0, 83 } };

        for (const auto& c : cases)
        {
            SCOPED_TRACE ("value " + juce::String (c.value));
            fader.slider.setValue (c.value, juce::dontSendNotification);
            const auto image = test::paintComponent (fader.slider);

            // The cap's light centre line, 30 x 2 at (9, 11) within the cap, is
            // the only light ink of the fader.
            const auto centreLine = test::inkBounds (image, [] (juce::Colour p)
                                                     { return p.getRed() > 0x90; });
            EXPECT_EQ (centreLine, juce::Rectangle<int> (9, c.capY + 11, 30, 2));
        }
    }

    TEST (ImageSlider, TrackIsASlotCentredOnColumn24WithItsShadow)
    {
        Fader fader;
        fader.slider.setValue (1.0, juce::dontSendNotification); // cap out of the way, at the top
        const auto image = test::paintComponent (fader.slider);

        for (int y : { 40, 60, 90 })
        {
            SCOPED_TRACE ("row " + juce::String (y));
            EXPECT_EQ (image.getPixelAt (21, y), juce::Colour (0xff232323)); // rim
            EXPECT_EQ (image.getPixelAt (22, y), juce::Colour (0xff010101)); // slot
            EXPECT_EQ (image.getPixelAt (25, y), juce::Colour (0xff010101));
            EXPECT_EQ (image.getPixelAt (26, y), juce::Colour (0xff232323));

            // The shadow is black and fades out within its radius of 10.
            const auto shadow = image.getPixelAt (29, y);
            EXPECT_GT (shadow.getAlpha(), 0);
            EXPECT_LT (shadow.getAlpha(), 0x66);
            EXPECT_EQ (shadow.getRed(), 0);
            EXPECT_EQ (image.getPixelAt (45, y).getAlpha(), 0);
        }

        // The cap's body: outer edge, dark body, centre line.
        EXPECT_GT (red (image, 24, 12), 0x90);
        EXPECT_LT (red (image, 24, 7), 0x40);
    }

    TEST (ImageSlider, PressLeavesTheValueAndDragsMoveItOnePixelPerPixel)
    {
        const struct
        {
            double start;
            float pressY, releaseY;
            double expected;
        } cases[] = {
            { 1.0, 100.0f, 100.0f, 1.0 }, // press on the track far below the cap
            { 0.0, 20.0f, 20.0f, 0.0 },   // press on the track far above the cap
            { 0.0, 95.0f, 12.0f, 1.0 },   // 83 pixels up: the whole range
            { 0.0, 95.0f, 53.5f, 0.5 },
            { 0.5, 60.0f, 0.0f, 1.0 },    // limited at the top
            { 0.5, 50.0f, 112.0f, 0.0 },  // and at the bottom
            { 0.25, 70.0f, 80.0f, 0.13 }, // 10 pixels down, on the step of 0.001
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE ("from " + juce::String (c.start) + ", y " + juce::String (c.pressY) + " -> " + juce::String (c.releaseY));
            Fader fader;
            fader.slider.setValue (c.start, juce::dontSendNotification);
            test::drag (fader.slider, { 24.0f, c.pressY }, { 24.0f, c.releaseY });
            EXPECT_NEAR (fader.slider.getValue(), c.expected, 1e-9);
        }
    }

    // A switch as the panel sets it up.
    struct Switch
    {
        explicit Switch (int positions)
        {
            knob.numPositions = positions;
            knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
            knob.setRange (0.0, 1.0, 0.001);
            knob.setMouseDragSensitivity (positions * 10);
            knob.setWantsKeyboardFocus (false);
            knob.setBounds (0, 0, 15, 40);
        }

        FilmStripKnob knob;
    };

    /** Centre rows of the knob at position k (0 at the bottom) of n on a 15 x 40 switch. */
    int knobCentreRow (int n, int k)
    {
        return (int) ((1.0f - (float) k / (float) (n - 1)) * 25.0f + 7.5f);
    }

    TEST (FilmStripKnob, ShowsTheNearestPositionAndKeepsTheValue)
    {
        const struct
        {
            int positions;
            double value;
            int shown; // 0 is the bottom position
        } cases[] = {
            { 3, 0.0, 0 },
            { 3, 0.2499, 0 },
            { 3, 0.25, 1 },
            { 3, 0.5, 1 },
            { 3, 0.7499, 1 },
            { 3, 0.75, 2 },
            { 3, 1.0, 2 },
            { 2, 0.0, 0 },
            { 2, 0.4999, 0 },
            { 2, 0.5, 1 },
            { 2, 1.0, 1 },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.positions) + " positions, value " + juce::String (c.value));
            Switch s (c.positions);
            s.knob.setRange (0.0, 1.0, 0.0);
            s.knob.setValue (c.value, juce::dontSendNotification);
            const auto image = test::paintComponent (s.knob);

            for (int k = 0; k < c.positions; ++k)
            {
                const auto lum = red (image, 7, knobCentreRow (c.positions, k));
                if (k == c.shown)
                    EXPECT_GT (lum, 0x80) << "knob expected at position " << k;
                else
                    EXPECT_LT (lum, 0x40) << "no knob expected at position " << k;
            }

            EXPECT_EQ (s.knob.getValue(), c.value);
        }
    }

    TEST (FilmStripKnob, SlotRimAndKnobColours)
    {
        Switch s (3);
        s.knob.setValue (1.0, juce::dontSendNotification);
        const auto image = test::paintComponent (s.knob);

        // Below the knob and clear of its shadow: the slot's rim and its inside.
        EXPECT_EQ (image.getPixelAt (0, 30), juce::Colour (0xff454545));
        EXPECT_EQ (image.getPixelAt (7, 32), juce::Colour (0xff121212));
        EXPECT_LE (test::channelDistance (image.getPixelAt (7, 7), juce::Colour (0xffaaaaaf)), 2); // face, middle of its gradient
    }

    TEST (FilmStripKnob, FewerThanTwoPositionsDrawAsTwo)
    {
        for (int positions : { 1, 0, -3 })
        {
            SCOPED_TRACE (positions);
            Switch s (2);
            s.knob.numPositions = positions;
            s.knob.setValue (1.0, juce::dontSendNotification);
            const auto image = test::paintComponent (s.knob);
            EXPECT_GT (red (image, 7, knobCentreRow (2, 1)), 0x80);
            EXPECT_LT (red (image, 7, knobCentreRow (2, 0)), 0x40);
        }
    }

    TEST (FilmStripKnob, DragsSweepTenPixelsPerPosition)
    {
        const struct
        {
            int positions;
            double start;
            float up; // pixels of upward drag
            double expected;
        } cases[] = {
            { 3, 0.0, 30.0f, 1.0 }, { 3, 0.0, 15.0f, 0.5 }, { 3, 1.0, -30.0f, 0.0 }, { 3, 0.0, 60.0f, 1.0 }, { 2, 0.0, 20.0f, 1.0 }, { 2, 0.0, 10.0f, 0.5 }, { 2, 1.0, -20.0f, 0.0 }, { 2, 0.0, 7.0f, 0.35 }, // the value stays between positions
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.positions) + " positions, from " + juce::String (c.start) + " up " + juce::String (c.up));
            Switch s (c.positions);
            s.knob.setValue (c.start, juce::dontSendNotification);
            test::drag (s.knob, { 7.0f, 20.0f }, { 7.0f, 20.0f - c.up });
            EXPECT_NEAR (s.knob.getValue(), c.expected, 1e-9);
        }
    }

} // namespace
} // namespace harlune

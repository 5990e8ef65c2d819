// What the LED button, the text button, the arrow button and the combo box
// draw, read back from images. Texts are checked by where their ink falls.

#include "EditorTestSupport.h"
#include "editor/ImageToggleButton.h"
#include "editor/QelArrowButton.h"
#include "editor/QelButton.h"
#include "editor/QelComboBox.h"

#include <gtest/gtest.h>

#include <utility>

namespace harlune
{
namespace
{

    // The panel's artwork under the controls.
    const juce::Colour artwork (0xff505050);

    bool isInk (juce::Colour c)
    {
        return c.getAlpha() > 0;
    }

    // Antialiased edges of strokes may lose a step of coverage.
    ::testing::AssertionResult sameColour (juce::Colour actual, juce::Colour expected, int tolerance = 3)
    {
        if (test::channelDistance (actual, expected) <= tolerance)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << actual.toDisplayString (true) << " is not " << expected.toDisplayString (true);
    }

    // Inside the outline and clear of its rounded corners (corner size 5).
    juce::Rectangle<int> innerArea (int w, int h)
    {
        return { 6, 2, w - 12, h - 4 };
    }

    /** The pixel of the area with the brightest red channel. */
    juce::Colour brightestIn (const juce::Image& image, juce::Rectangle<int> area)
    {
        juce::Colour best;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getRed() > best.getRed())
                    best = image.getPixelAt (x, y);
        return best;
    }

    TEST (ImageToggleButton, LedIsLitRedWithAGlowWhileOnAndDarkRedWhileOff)
    {
        for (bool on : { true, false })
        {
            SCOPED_TRACE (on ? "on" : "off");
            ImageToggleButton led;
            led.setBounds (0, 0, 42, 62);
            led.setToggleState (on, juce::dontSendNotification);
            const auto image = test::paintComponent (led);

            const auto lamp = image.getPixelAt (21, 20); // the LED's centre
            EXPECT_EQ (lamp.getAlpha(), 0xff);
            EXPECT_LT (lamp.getGreen(), 0x08);
            EXPECT_LT (lamp.getBlue(), 0x08);

            const auto glow = image.getPixelAt (21, 5); // above the LED, inside the glow
            if (on)
            {
                EXPECT_GE (lamp.getRed(), 0x98);
                EXPECT_GT (glow.getAlpha(), 0x10);
                EXPECT_GT (glow.getRed(), glow.getGreen());
            }
            else
            {
                EXPECT_GE (lamp.getRed(), 0x38);
                EXPECT_LE (lamp.getRed(), 0x48);
                EXPECT_EQ (glow.getAlpha(), 0);
            }

            EXPECT_EQ (image.getPixelAt (21, 10).getAlpha() != 0, on) << "the glow's upper half";
        }
    }

    TEST (ImageToggleButton, CapTakesItsStyleColourAndAnyOtherStyleIsGrey)
    {
        const struct
        {
            int style;
            juce::uint32 base;
        } cases[] = { { 0, 0xffb8b9bb }, { 1, 0xffab8b09 }, { 2, 0xffa96c1c }, { 5, 0xffb8b9bb }, { -1, 0xffb8b9bb }, { 3, 0xffb8b9bb } };

        for (const auto& c : cases)
        {
            SCOPED_TRACE ("style " + juce::String (c.style));
            ImageToggleButton led;
            led.setBounds (0, 0, 42, 62);
            led.style = c.style;
            const auto image = test::paintComponent (led);

            // The face's diagonal gradient is base towards black by 0.25 in its
            // middle, and the base itself at its corners.
            const auto base = juce::Colour (c.base);
            EXPECT_LE (test::channelDistance (image.getPixelAt (21, 45), base.interpolatedWith (juce::Colours::black, 0.25f)), 2);
            EXPECT_EQ (image.getPixelAt (4, 45), juce::Colour (0xff020202)); // the dark base
        }
    }

    struct TextButtonCase
    {
        bool on;
        juce::uint32 fill;
        juce::uint32 line;   // colour of the outline and the text
        juce::uint32 inside; // a pixel inside the outline, away from the text
    };

    TEST (QelButton, OutlineAndCentredTextAreBrightWhileOnAndDimWhileOff)
    {
        // lineColour 0xffa0a0a0 made contrasting by 0 while on and 0.3 while off.
        const TextButtonCase cases[] = {
            { true, 0x00000000, 0xff9f9f9f, artwork.getARGB() },
            { false, 0x00000000, 0xff6f6f6f, artwork.getARGB() },
            { false, 0xff282828, 0xff6f6f6f, 0xff282828 },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.on ? "on" : "off") + ", fill " + juce::String::toHexString ((int) c.fill));
            QelButton button;
            button.initialise ("PANIC", true);
            button.fillColour = juce::Colour (c.fill);
            button.setBounds (0, 0, 85, 18);
            button.setToggleState (c.on, juce::dontSendNotification);
            const auto image = test::paintComponent (button, artwork);

            for (auto [x, y] : { std::pair { 42, 0 }, { 42, 17 }, { 0, 9 }, { 84, 9 } })
                EXPECT_TRUE (sameColour (image.getPixelAt (x, y), juce::Colour (c.line))) << x << ", " << y;
            EXPECT_EQ (image.getPixelAt (3, 9), juce::Colour (c.inside));

            const auto inner = innerArea (85, 18);
            const auto text = test::inkBounds (
                image, [&] (juce::Colour p)
                { return p != juce::Colour (c.inside); },
                inner);
            ASSERT_FALSE (text.isEmpty());
            EXPECT_GT (text.getX(), 10);
            EXPECT_LT (text.getRight(), 75);
            EXPECT_NEAR (text.getCentreX(), 42, 2);
            EXPECT_NEAR (text.getCentreY(), 9, 2);
            EXPECT_LE (test::channelDistance (brightestIn (image, inner), juce::Colour (c.line)), 1);
        }
    }

    struct ArrowCase
    {
        bool pointsLeft;
        bool on;
        juce::uint32 line;
    };

    TEST (QelArrowButton, InvisibleFillOuterOutlineAndTriangleDarkeningDuringTheFlash)
    {
        // lineColour 0xff969696 made contrasting by 0 while off and 0.3 while on.
        const ArrowCase cases[] = {
            { true, false, 0xff959595 },
            { true, true, 0xff686868 },
            { false, false, 0xff959595 },
            { false, true, 0xff686868 },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.pointsLeft ? "left" : "right") + (c.on ? ", on" : ", off"));
            QelArrowButton arrow;
            arrow.initialise (c.pointsLeft);
            arrow.fillColour = juce::Colour (0x00282828); // as the preset bar sets it
            arrow.lineColour = juce::Colour (0xff969696);
            arrow.setBounds (0, 0, 20, 22);
            arrow.setToggleState (c.on, juce::dontSendNotification);
            const auto image = test::paintComponent (arrow, artwork);

            const int outer = c.pointsLeft ? 0 : 19;
            const int facingName = c.pointsLeft ? 19 : 0;
            for (auto [x, y] : { std::pair { outer, 11 }, { 10, 0 }, { 10, 21 } })
                EXPECT_TRUE (sameColour (image.getPixelAt (x, y), juce::Colour (c.line))) << x << ", " << y;
            EXPECT_EQ (image.getPixelAt (facingName, 11), artwork) << "no outline on the side facing the name";

            // Fill of alpha 0: the artwork shows between outline and triangle.
            EXPECT_EQ (image.getPixelAt (c.pointsLeft ? 3 : 16, 4), artwork);
            EXPECT_EQ (image.getPixelAt (c.pointsLeft ? 17 : 2, 11), artwork);

            // The triangle points to the outer side.
            EXPECT_EQ (image.getPixelAt (c.pointsLeft ? 11 : 8, 11), juce::Colour (c.line));
            EXPECT_EQ (image.getPixelAt (c.pointsLeft ? 14 : 5, 7), juce::Colour (c.line));
            EXPECT_EQ (image.getPixelAt (c.pointsLeft ? 6 : 13, 7), artwork);
        }
    }

    // A combo box as the panel sets it up.
    struct Combo
    {
        Combo()
        {
            box.fillColour = juce::Colour (0x00000000);
            box.lineColour = juce::Colour (0xff969696);
            box.setEditableText (false);
            box.setColour (juce::ComboBox::textColourId, juce::Colour (0x00000000));
            box.setWantsKeyboardFocus (false);
            box.setBounds (0, 0, 75, 18);
            box.addItemList ({ "NORMAL", "AS PLAYED", "RANDOM", "U & D II" }, 1);
        }

        QelComboBox box;
    };

    // lineColour 0xff969696 made darker by 0.3.
    const juce::Colour comboInk (0xff737373);

    TEST (QelComboBox, WithNoItemSelectedOnlyItsOutlineShows)
    {
        Combo combo;
        const auto image = test::paintComponent (combo.box);

        for (auto [x, y] : { std::pair { 37, 0 }, { 37, 17 }, { 0, 9 }, { 74, 9 } })
            EXPECT_TRUE (sameColour (image.getPixelAt (x, y), comboInk)) << x << ", " << y;
        EXPECT_TRUE (test::inkBounds (image, isInk, innerArea (75, 18)).isEmpty());
    }

    TEST (QelComboBox, SelectedItemTextIsCentredInTheOutlineColour)
    {
        for (int index : { 0, 3 })
        {
            Combo combo;
            SCOPED_TRACE (combo.box.getItemText (index));
            combo.box.setSelectedItemIndex (index, juce::dontSendNotification);
            const auto image = test::paintComponent (combo.box, artwork);

            const auto inner = innerArea (75, 18);
            const auto text = test::inkBounds (
                image, [] (juce::Colour p)
                { return p != artwork; },
                inner);
            ASSERT_FALSE (text.isEmpty());
            EXPECT_GT (text.getX(), 6);
            EXPECT_LT (text.getRight(), 69);
            EXPECT_NEAR (text.getCentreX(), 37, 2);
            EXPECT_NEAR (text.getCentreY(), 9, 2);

            // Only this box's own text shows: fully covered glyph pixels carry
            // the outline colour, nothing brighter from the framework's label.
            EXPECT_EQ (brightestIn (image, inner), comboInk);
        }
    }

} // namespace
} // namespace harlune

// The look-and-feel: the embedded faces served by name through the
// framework's typeface cache, the system faces served for every other name,
// and its flat drawing routines.

#include "EditorTestSupport.h"
#include "editor/QelLookAndFeel.h"
#include "support/JuceGTest.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

    using test::str;

    // The look-and-feel installed as the desktop default, as the editor window
    // does; the typeface cache starts empty so every name is asked for afresh.
    class EmbeddedFonts : public ::testing::Test
    {
    protected:
        // The cache is cleared after the default changes, so the first lookup of each name in the
        // test goes through this look-and-feel and not through a face cached under an earlier
        // default.
        void SetUp() override
        {
            juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
            juce::Typeface::clearTypefaceCache();
        }

        void TearDown() override
        {
            // The default is taken away before the member look-and-feel is destroyed, and the
            // cache is cleared again so no later test gets a face this look-and-feel served.
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
            juce::Typeface::clearTypefaceCache();
        }

        /** Family and style of the face a font of that name and style gets. */
        static juce::String faceOf (const char* name, int style)
        {
            // getTypefacePtr resolves the name through the typeface cache and therefore through
            // the default look-and-feel set in SetUp; the result joins the face's name and style
            // with one space, the form the tables below expect.
            const auto face = juce::Font (str (name), 12.0f, style).getTypefacePtr();
            return face->getName() + " " + face->getStyle();
        }

        QelLookAndFeel lookAndFeel;
    };

    // family holds the whole string faceOf returns, family name and style joined by a space, not
    // the family alone.
    struct FaceCase
    {
        const char* name;
        int style;
        const char* family;
    };

    TEST_F (EmbeddedFonts, TheThreeNamesGetTheEmbeddedFacesWhateverTheStyle)
    {
        // Every style flag given to a name gets the same face: bold, italic or plain "arial"
        // alike, and "arialbolt" when plain.
        const FaceCase cases[] = {
            { "arial", juce::Font::plain, "Liberation Sans Narrow Regular" },
            { "arial", juce::Font::bold, "Liberation Sans Narrow Regular" },
            { "arial", juce::Font::bold | juce::Font::italic, "Liberation Sans Narrow Regular" },
            { "arialbolt", juce::Font::bold, "Roboto Black" },
            { "arialbolt", juce::Font::plain, "Roboto Black" },
            { "Electronic Highway Sign", juce::Font::plain, "OSP-DIN DIN" },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + " style " + juce::String (c.style));
            // The comparison is exact and case-sensitive, so the face's reported name and style
            // must match the table letter for letter.
            EXPECT_EQ (faceOf (c.name, c.style), str (c.family));

            // The compiled-in file is whole: its face has outlines for the
            // letters and digits the panel writes.
            auto face = juce::Font (str (c.name), 12.0f, c.style).getTypefacePtr();
            // One upper-case letter, one letter with a descender and two digits; an empty path
            // means the face drew nothing for that character.
            for (auto text : { "A", "g", "0", "9" })
            {
                juce::GlyphArrangement glyphs;
                // Font (face) draws with exactly the face found above, so the glyphs are not
                // looked up by name a second time and cannot come from another face.
                glyphs.addLineOfText (juce::Font (face).withHeight (20.0f), text, 0.0f, 0.0f);
                juce::Path outline;
                glyphs.createPath (outline);
                EXPECT_FALSE (outline.isEmpty()) << text;
            }
        }
    }

    // The LCD writes voice-tuning values such as "-0.0123" and "150.0 %": a
    // face without one of their signs would show a box in its place.
    TEST_F (EmbeddedFonts, TheLcdFaceDrawsEverySignOfItsValues)
    {
        // Looked up once and reused for every sign, so each check tests the same face the LCD name
        // resolves to.
        const auto face = juce::Font (str ("Electronic Highway Sign"), 12.0f, juce::Font::plain).getTypefacePtr();

        // Splitting on spaces with no quote characters gives fourteen one-character strings: ten
        // digits, the point, both signs and the percent sign.
        for (auto sign : juce::StringArray::fromTokens ("0 1 2 3 4 5 6 7 8 9 . - + %", " ", ""))
        {
            juce::GlyphArrangement glyphs;
            glyphs.addLineOfText (juce::Font (face).withHeight (20.0f), sign, 0.0f, 0.0f);
            juce::Path outline;
            glyphs.createPath (outline);
            EXPECT_FALSE (outline.isEmpty()) << sign;
        }
    }

    TEST_F (EmbeddedFonts, NearNamesFallThroughToASystemFace)
    {
        // The faceOf strings of the three embedded faces; a near name must get none of them.
        const juce::String embeddedFaces[] = { "Liberation Sans Narrow Regular", "Roboto Black", "OSP-DIN DIN" };
        // The framework's own look-and-feel is the reference for how a name with no embedded face
        // is resolved.
        juce::LookAndFeel_V3 base;
        // The installed families decide which name the reference is asked for in the comparison
        // below.
        const auto systemFamilies = juce::Font::findAllTypefaceNames();

        for (auto name : { "Arial", "arial ", " arial", "ARIAL", "Arialbolt", "arialbold", "arial bolt",
                           "electronic highway sign", "Electronic Highway Sign ", "Verdana" })
        {
            SCOPED_TRACE (name);
            // Bold is asked for so that a system face chosen by weight is compared, while an
            // embedded face would come back whatever the style.
            const auto face = faceOf (name, juce::Font::bold);

            for (const auto& embedded : embeddedFaces)
                EXPECT_NE (face, embedded);

            // A family the system lacks is drawn in its default sans-serif.
            const juce::Font font (str (name), 12.0f, juce::Font::bold);
            // The reference font keeps the name when the system has that family and otherwise
            // takes the default sans-serif name, so "Verdana" on a machine without it is compared
            // against the default sans-serif.
            const juce::Font stands (systemFamilies.contains (str (name)) ? font.getTypefaceName()
                                                                          : juce::Font::getDefaultSansSerifFontName(),
                                     12.0f, juce::Font::bold);
            // Only family names are compared here; styles are checked in the system-face tests.
            EXPECT_EQ (lookAndFeel.getTypefaceForFont (font)->getName(), base.getTypefaceForFont (stands)->getName());
        }
    }

    // Names other than the embedded ones, served from the system's faces.
    class SystemFaces : public EmbeddedFonts
    {
    };

    // The DejaVu fonts are on every machine the tests run on.
    TEST_F (SystemFaces, AFamilyTheSystemHasIsServedAsTheFrameworkServesIt)
    {
        // The reference look-and-feel, which serves system families with no embedded override.
        juce::LookAndFeel_V3 base;

        for (auto name : { "DejaVu Sans Mono", "DejaVu Serif" })
        {
            // The casts give the initializer list one element type, int, the type the Font
            // constructor takes for styles.
            for (const int style : { (int) juce::Font::plain, (int) juce::Font::bold })
            {
                SCOPED_TRACE (juce::String (name) + " style " + juce::String (style));
                const auto expected = base.getTypefaceForFont (juce::Font (str (name), 12.0f, style));
                // Stopping here when the family is missing keeps the next check from comparing two
                // fallback faces.
                ASSERT_EQ (str (name), expected->getName()) << "the family is installed";
                // Both name and style must match, so a bold request must get the same bold face
                // the framework gives.
                EXPECT_EQ (faceOf (name, style), expected->getName() + " " + expected->getStyle());
            }
        }
    }

    struct BoldCase
    {
        const char* name;
        // height and horizontalScale reproduce the sizes the panel draws each text at.
        float height, horizontalScale;
        const char* text;
    };

    // "Verdana" and "Arial", which Linux machines lack, keep the weight the
    // panel asks for.
    TEST_F (SystemFaces, BoldTextInAFamilyTheSystemLacksIsDrawnBold)
    {
        // As the panel draws its frame titles, fader captions and switch
        // labels.
        const BoldCase cases[] = {
            { "Verdana", 14.0f, 1.0f, "ARPEGGIATOR" },
            { "Verdana", 12.0f, 0.8f, "TRANSPOSE" },
            { "Arial", 9.0f, 1.0f, "GATE" },
        };

        // All the ink the text leaves, in units of one fully covered pixel.
        const auto inkOf = [] (const juce::Font& font, const char* text)
        {
            // Drawn centred in a 200 x 30 image with the ellipsis flag false, so the whole word is
            // drawn and counted.
            const auto image = test::paintInto (200, 30, [&] (juce::Graphics& g)
                                                {
                                                    g.setColour (juce::Colours::black);
                                                    g.setFont (font);
                                                    g.drawText (text, 0, 0, 200, 30, juce::Justification::centred, false); });
            // Summing float alpha counts a half-covered edge pixel as 0.5, so antialiasing adds
            // its share of ink and thicker strokes show as more ink.
            double ink = 0.0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    ink += image.getPixelAt (x, y).getFloatAlpha();
            return ink;
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name + juce::String (" ") + c.text);
            // A 0.8 horizontal scale narrows the glyphs as the fader captions do; boldening must
            // still work on that scaled font.
            const juce::Font regular = juce::Font (str (c.name), c.height, juce::Font::plain).withHorizontalScale (c.horizontalScale);
            const auto bold = regular.boldened();

            // The resolved face itself must be a bold style, not the regular face returned for a
            // bold request.
            EXPECT_TRUE (bold.getTypefacePtr()->getStyle().containsIgnoreCase ("Bold")) << bold.getTypefacePtr()->getStyle();
            // The bold text must leave over 20 % more ink: if the regular text leaves 100 units,
            // the bold must leave more than 120.
            EXPECT_GT (inkOf (bold, c.text), 1.2 * inkOf (regular, c.text));
        }
    }

    TEST (LookAndFeelDrawing, PopupMenusAndMenuBarsAreFlatFills)
    {
        QelLookAndFeel lookAndFeel;
        // The colour of a newly made look-and-feel, before any setColour.
        const auto fresh = lookAndFeel.findColour (juce::PopupMenu::backgroundColourId);

        auto popup = test::paintInto (60, 40, [&] (juce::Graphics& g)
                                      { lookAndFeel.drawPopupMenuBackground (g, 60, 40); });
        EXPECT_EQ (popup.getPixelAt (0, 0), fresh);
        EXPECT_EQ (popup.getPixelAt (59, 39), fresh);

        // Setting the colour afterwards must change the next fill, so the routine reads the colour
        // when it draws.
        lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff989898));
        popup = test::paintInto (60, 40, [&] (juce::Graphics& g)
                                 { lookAndFeel.drawPopupMenuBackground (g, 60, 40); });

        // No scan lines and no outline: every pixel is the colour.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                ASSERT_EQ (popup.getPixelAt (x, y), juce::Colour (0xff989898)) << x << ", " << y;

        // The menu bar is only passed to the routine; its fill colour does not come from the bar.
        juce::MenuBarComponent menuBar;
        const auto bar = test::paintInto (60, 20, [&] (juce::Graphics& g)
                                          { lookAndFeel.drawMenuBarBackground (g, 60, 20, true, menuBar); });
        EXPECT_EQ (bar.getPixelAt (0, 0), juce::Colour (0xff0c0c0c));
        EXPECT_EQ (bar.getPixelAt (59, 19), juce::Colour (0xff0c0c0c));

        // The popup menu font is the default sans-serif, plain, 14 high, not one of the embedded
        // faces.
        const auto font = lookAndFeel.getPopupMenuFont();
        EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_EQ (font.getStyleFlags(), (int) juce::Font::plain);
        EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
    }

    struct ComboCase
    {
        bool enabled;
        bool buttonDown;
        juce::uint32 gapBetweenArrows; // button area, between the two triangles
        // A pixel inside the up triangle.
        juce::uint32 insideUpArrow;
        // A pixel inside the down triangle.
        juce::uint32 insideDownArrow;
    };

    TEST (LookAndFeelDrawing, ComboBoxIsAFlatBoxWithTwoArrowsThatSwapColoursWhilePressed)
    {
        // Three different opaque colours, so every checked pixel shows which role it was painted
        // in.
        constexpr juce::uint32 background = 0xff102030, button = 0xff405060, outline = 0xff708090;

        QelLookAndFeel lookAndFeel;
        juce::ComboBox box;
        box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (background));
        box.setColour (juce::ComboBox::buttonColourId, juce::Colour (button));
        box.setColour (juce::ComboBox::outlineColourId, juce::Colour (outline));

        // A 100 x 20 box whose button is its right 20 x 20: the up arrow spans
        // rows 3..9, the down arrow rows 11..17.
        const ComboCase cases[] = {
            { true, false, background, button, button },
            { true, true, button, background, background },
            { false, false, background, background, background },
            { false, true, button, button, button },
        };

        // The same box is reused; setEnabled is set anew in every case, so no case depends on the
        // one before.
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String ("enabled ") + (c.enabled ? "yes" : "no") + ", down " + (c.buttonDown ? "yes" : "no"));
            box.setEnabled (c.enabled);

            // The button rectangle passed is x 80, y 0, 20 by 20: the right fifth of the 100 by 20
            // box.
            const auto image = test::paintInto (100, 20, [&] (juce::Graphics& g)
                                                { lookAndFeel.drawComboBox (g, 100, 20, c.buttonDown, 80, 0, 20, 20, box); });

            // Left edge, top edge and right edge all carry the outline colour whatever the state.
            EXPECT_EQ (image.getPixelAt (0, 10), juce::Colour (outline));
            EXPECT_EQ (image.getPixelAt (50, 0), juce::Colour (outline));
            EXPECT_EQ (image.getPixelAt (99, 10), juce::Colour (outline));
            EXPECT_EQ (image.getPixelAt (40, 10), juce::Colour (background));
            // Per the table: enabled and up, the button area is the background with arrows in the
            // button colour; pressing swaps the two; disabled, the arrows take the gap's colour
            // and cannot be seen.
            EXPECT_EQ (image.getPixelAt (82, 10), juce::Colour (c.gapBetweenArrows));
            // Row 6 lies in the up arrow's rows 3 to 9, row 13 in the down arrow's rows 11 to 17.
            EXPECT_EQ (image.getPixelAt (90, 6), juce::Colour (c.insideUpArrow));
            EXPECT_EQ (image.getPixelAt (90, 13), juce::Colour (c.insideDownArrow));
        }
    }

    TEST (LookAndFeelDrawing, FrameworkTextButtonsAndTextEditorsShowNoBackgroundOrOutline)
    {
        QelLookAndFeel lookAndFeel;
        // Requiring some alpha keeps fully transparent pixels out of the count whatever their
        // colour channels hold.
        const auto isRed = [] (juce::Colour c)
        { return c.getRed() > 0x80 && c.getGreen() < 0x40 && c.getAlpha() > 0; };

        juce::TextButton button ("OK");
        button.setLookAndFeel (&lookAndFeel);
        // A red button colour makes any painted background show as red ink.
        button.setColour (juce::TextButton::buttonColourId, juce::Colours::red);
        button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        button.setBounds (0, 0, 80, 24);
        const auto buttonImage = test::paintComponent (button);
        EXPECT_TRUE (test::inkBounds (buttonImage, isRed).isEmpty());
        // Something must still be drawn, the white text, so an empty image cannot pass the red
        // check above.
        EXPECT_FALSE (test::inkBounds (buttonImage, [] (juce::Colour c)
                                       { return c.getAlpha() > 0; })
                          .isEmpty())
            << "its text";

        juce::TextEditor editor;
        editor.setLookAndFeel (&lookAndFeel);
        // Both outline colours are red and the background transparent, so any outline drawn in
        // focus or out of it shows as red.
        editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::red);
        editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::red);
        editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        editor.setBounds (0, 0, 80, 24);
        EXPECT_TRUE (test::inkBounds (test::paintComponent (editor), isRed).isEmpty());

        // Detaching before the end of the scope leaves no component pointing at the look-and-feel.
        button.setLookAndFeel (nullptr);
        editor.setLookAndFeel (nullptr);
    }

    struct TitleCase
    {
        const char* title;
        bool onLeft;
        // spaceX and spaceW are passed to the title-bar routine as the title's space.
        int spaceX, spaceW; // the title space on a 300 x 24 bar
        int inkFrom, inkTo; // every pixel of ink lies in these columns
        int minInkWidth;
    };

    TEST (LookAndFeelDrawing, DocumentWindowTitleBarIsDarkWithTheTitleInItsSpaceAndNoButtons)
    {
        QelLookAndFeel lookAndFeel;
        // All buttons are asked for and the window is not put on the desktop.
        juce::DocumentWindow window ({}, juce::Colours::darkgrey, juce::DocumentWindow::allButtons, false);
        window.setLookAndFeel (&lookAndFeel);

        // None of the three buttons exists even though allButtons was asked for.
        EXPECT_EQ (window.getCloseButton(), nullptr);
        EXPECT_EQ (window.getMinimiseButton(), nullptr);
        EXPECT_EQ (window.getMaximiseButton(), nullptr);

        const auto longTitle = "A title far too long for the space it is given";
        // "Hi" centred on the 300-pixel bar lands around column 150, hence 140 to 160; in the
        // space from 40 to 100 that centre would leave the space, so the text ends at the space's
        // right edge, 80 to 100.
        const TitleCase cases[] = {
            { "Hi", false, 40, 220, 140, 160, 5 },      // centred on the bar
            { "Hi", true, 40, 220, 40, 60, 5 },         // at the left of its space
            { "Hi", false, 40, 60, 80, 100, 5 },        // centred would leave the space: pushed back into it
            { longTitle, false, 40, 100, 40, 140, 80 }, // cut to the space, with an ellipsis
            { longTitle, true, 40, 100, 40, 140, 80 },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.title) + (c.onLeft ? ", left" : ", centred") + ", space width " + juce::String (c.spaceW));
            // The window's name is the title the routine draws.
            window.setName (c.title);

            const auto image = test::paintInto (300, 24, [&] (juce::Graphics& g)
                                                { lookAndFeel.drawDocumentWindowTitleBar (window, g, 300, 24, c.spaceX, c.spaceW, nullptr, c.onLeft); });

            // Both corners are translucent black, the bar's fill under the title.
            EXPECT_EQ (image.getPixelAt (1, 1), juce::Colour (0x4b000000));
            EXPECT_EQ (image.getPixelAt (298, 22), juce::Colour (0x4b000000));

            // Alpha above 0x80 picks out the title's ink and leaves out the 0x4b fill.
            const auto ink = test::inkBounds (image, [] (juce::Colour p)
                                              { return p.getAlpha() > 0x80; });
            ASSERT_FALSE (ink.isEmpty());
            EXPECT_GE (ink.getX(), c.inkFrom);
            EXPECT_LE (ink.getRight(), c.inkTo);
            // The minimum width shows the long title was cut to its space but not dropped.
            EXPECT_GE (ink.getWidth(), c.minInkWidth);
        }

        // The window is detached from the look-and-feel before either is destroyed.
        window.setLookAndFeel (nullptr);
    }

} // namespace
} // namespace harlune

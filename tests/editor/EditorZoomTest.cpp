// The window's zoom: how it opens from the stored "scale", how the corner
// resizer changes it, and what is written back to the settings file.

#include "PanelFixture.h"

using namespace harlune;
using namespace harlune::test;

namespace
{

struct EditorZoom : PanelFixture
{
    static juce::File settingsFile() { return settingsFolder().getChildFile ("QEL-Harlune.xml"); }

    /** Starts a processor whose settings file holds this "scale" text. */
    void startWithStoredScale (const juce::String& text)
    {
        closeEditor();
        destroyCore();
        settingsFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (settingsFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                                     "  <VALUE name=\"scale\" val=\""
                                                     + text + "\"/>\n</PROPERTIES>\n"));
        recreateCore();
    }

    /** The "scale" the settings file holds on disk, or -1 without one. The
        file keeps the 32-bit zoom as decimal text that reads back as that
        same 32-bit value. */
    static float storedScale()
    {
        const auto xml = juce::parseXML (settingsFile());
        if (xml != nullptr)
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                if (value->getStringAttribute ("name") == "scale")
                    return (float) value->getDoubleAttribute ("val");
        return -1.0f;
    }

    /** Drags the corner resizer by this distance. */
    void dragResizer (int dx, int dy)
    {
        const juce::Point<float> start (8.0f, 8.0f);
        drag (*editor->getResizer(), start, start.translated ((float) dx, (float) dy));
    }

    juce::Rectangle<int> size() const { return editor->getLocalBounds(); }

    void expectPanelAtZoom (float zoom)
    {
        EXPECT_EQ (juce::Rectangle<int> (0, 0, 796, 553), panel().getBounds());
        const auto t = panel().getTransform();
        EXPECT_EQ (zoom, t.mat00);
        EXPECT_EQ (zoom, t.mat11);
        EXPECT_EQ (0.0f, t.mat01);
        EXPECT_EQ (0.0f, t.mat10);
        EXPECT_EQ (juce::Rectangle<int> (editor->getWidth() - 16, editor->getHeight() - 16, 16, 16),
                   editor->getResizer()->getBounds());
    }
};

} // namespace

TEST_F (EditorZoom, WithoutAStoredScaleOpensAtThePanelsSizeAndStoresOne)
{
    ASSERT_FALSE (settingsFile().existsAsFile());
    openEditor();
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 796, 553), size());
    expectPanelAtZoom (1.0f);
    EXPECT_EQ (1.0f, storedScale());
}

TEST_F (EditorZoom, AStoredScaleOpensTruncatedAndIsStoredAsWidthOverPanelWidth)
{
    startWithStoredScale ("1.3");
    openEditor();
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 1034, 718), size());
    EXPECT_EQ (1034.0f / 796.0f, storedScale());
    // The panel is zoomed by the stored value itself, after the size change
    // stored the one the width gives.
    expectPanelAtZoom (1.3f);

    // The controls keep their panel positions at every zoom.
    EXPECT_EQ (juce::Rectangle<int> (476, 88, 60, 113), panel().filterCutoffFader.getBounds());

    // Reopening gives the same size again.
    openEditor();
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 1034, 718), size());
}

TEST_F (EditorZoom, DraggingTheCornerStoresTheNewZoom)
{
    openEditor();
    dragResizer (204, 0);
    EXPECT_EQ (1000, editor->getWidth());
    EXPECT_EQ (695, editor->getHeight());
    EXPECT_EQ (1000.0f / 796.0f, storedScale());
    expectPanelAtZoom (1000.0f / 796.0f);

    // 1000 / 796 as a 32-bit float times 796 is 999.99997.
    openEditor();
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 999, 694), size());
    EXPECT_EQ (999.0f / 796.0f, storedScale());
}

TEST_F (EditorZoom, DraggingKeepsTheOpeningShapeWithinTheLimits)
{
    for (const auto* stored : { "1", "1.3" })
    {
        SCOPED_TRACE (stored);
        startWithStoredScale (stored);
        openEditor();
        const double ratio = (double) editor->getWidth() / editor->getHeight();

        for (const auto& [dx, dy] : { std::pair { 5000, 5000 }, std::pair { -2000, -2000 }, std::pair { 300, 40 },
                                      std::pair { -100, -300 }, std::pair { 3000, 0 }, std::pair { 0, -900 } })
        {
            dragResizer (dx, dy);
            SCOPED_TRACE (size().toString());
            EXPECT_GE (editor->getWidth(), 300);
            EXPECT_GE (editor->getHeight(), 300);
            EXPECT_LE (editor->getWidth(), 2000);
            EXPECT_LE (editor->getHeight(), 2000);
            // Whole pixels: the shape holds to within one pixel of height.
            EXPECT_NEAR (editor->getWidth() / ratio, editor->getHeight(), 1.0);
            EXPECT_EQ ((float) editor->getWidth() / 796.0f, storedScale());
        }
    }
}

TEST_F (EditorZoom, AStoredScaleThatCannotBeShownFallsBackToAUsableSize)
{
    // A zoom that is no positive number opens at 1; one beyond the limits at
    // the nearest zoom the resizer allows.
    const struct
    {
        const char* stored;
        int width, height;
    } cases[] = {
        { "0", 796, 553 },
        { "-1.5", 796, 553 },
        { "abc", 796, 553 },
        { "", 796, 553 },
        { "nan", 796, 553 },
        { "inf", 796, 553 },
        { "-inf", 796, 553 },
        { "1e400", 796, 553 },
        { "1e9", 1999, 1389 },
        { "3", 1999, 1389 },
        { "0.01", 431, 300 },
        { "1e-30", 431, 300 },
        { "2.5", 1990, 1382 },
        { "0.6", 477, 331 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        startWithStoredScale (c.stored);
        openEditor();
        EXPECT_EQ (juce::Rectangle<int> (0, 0, c.width, c.height), size());
        EXPECT_EQ ((float) c.width / 796.0f, storedScale());
        EXPECT_TRUE (panel().isVisible());
        // The panel fills the window to within a pixel.
        EXPECT_NEAR ((float) c.width / 796.0f, panel().getTransform().mat00, 1.0f / 796.0f);
    }
}

TEST_F (EditorZoom, TheLookAndFeelIsTheDesktopDefaultWithTheEditorsColours)
{
    openEditor();
    auto& lf = juce::LookAndFeel::getDefaultLookAndFeel();
    EXPECT_NE (nullptr, dynamic_cast<QelLookAndFeel*> (&lf));
    EXPECT_EQ (&lf, &panel().getLookAndFeel());
    EXPECT_EQ (juce::Colour (0x99a0a0a0), lf.findColour (juce::Label::textColourId));
    EXPECT_EQ (juce::Colour (0xff989898), lf.findColour (juce::PopupMenu::backgroundColourId));
    EXPECT_EQ (juce::Colour (0xff121212), lf.findColour (juce::PopupMenu::textColourId));
    EXPECT_EQ (juce::Colour (0x7f000000), lf.findColour (juce::PopupMenu::highlightedBackgroundColourId));

    // The host never resizes the window itself: only the corner does.
    EXPECT_FALSE (editor->isResizable());
    EXPECT_NE (&editor->getZoomConstrainer(), editor->getConstrainer());
}

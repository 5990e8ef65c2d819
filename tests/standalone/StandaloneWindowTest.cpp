// Starts the built Standalone application on the test's virtual display and
// reads its window from the screen: the instrument's own panel, right below
// the options strip, at the zoom the settings hold.

#include "support/JuceGTest.h"
#include "support/XScreen.h"

#include <juce_core/juce_core.h>

#include <thread>

using harlune::test::captureScreen;
using harlune::test::findWindow;

namespace
{

constexpr int stripHeight = 28; // the options strip above the panel

juce::File settingsFile()
{
    return juce::File ("~/.config/Veskworks/QEL-Harlune.xml");
}

/** The Standalone, started from the test's empty HOME; ended by the
    destructor. */
struct RunningStandalone
{
    RunningStandalone()
    {
        started = process.start (juce::StringArray { HARLUNE_STANDALONE_APP }, 0);
    }

    ~RunningStandalone() { process.kill(); }

    /** Waits up to 30 seconds for its window to show at this size. */
    harlune::test::WindowPlace waitForWindow (int width, int height)
    {
        harlune::test::WindowPlace place;
        for (int attempt = 0; attempt < 300; ++attempt)
        {
            place = findWindow ("QEL Harlune-V2");
            if (place.found && place.width == width && place.height == height)
                break;
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
        // Give the panel time to paint once it is the right size.
        std::this_thread::sleep_for (std::chrono::milliseconds (1000));
        return place;
    }

    juce::ChildProcess process;
    bool started = false;
};

struct StandaloneWindow : ::testing::Test
{
    void SetUp() override { settingsFile().getParentDirectory().deleteRecursively(); }
    void TearDown() override { settingsFile().getParentDirectory().deleteRecursively(); }
};

} // namespace

TEST_F (StandaloneWindow, ShowsThePanelRightBelowTheOptionsStrip)
{
    RunningStandalone app;
    ASSERT_TRUE (app.started);
    const auto window = app.waitForWindow (796, stripHeight + 553);
    ASSERT_TRUE (window.found);
    ASSERT_EQ (796, window.width);
    ASSERT_EQ (stripHeight + 553, window.height);

    const auto screen = captureScreen (window.x, window.y, window.width, window.height);
    ASSERT_TRUE (screen.isValid());
    const auto panel = [&] (int x, int y) { return screen.at (x, stripHeight + y); };

    // The header bands: rows wholly inside a band are background through the
    // letters, beside the controls at the top centre ("SC" and the preset
    // bar, 205 to 553). No bar or generic editor pushes them down.
    for (const int row : { 12, 15, 18, 22, 27, 28, 34, 35, 36 })
    {
        for (int x = 0; x < 796; ++x)
        {
            if (x < 205 || x >= 553)
            {
                ASSERT_EQ (0xff1c1c1eu, panel (x, row)) << x << ", " << row;
            }
        }
    }

    // The letters show between the bands.
    int letterPixels = 0;
    for (int x = 0; x < 796; ++x)
        letterPixels += panel (x, 31) == 0xffaaaaaau ? 1 : 0;
    EXPECT_GT (letterPixels, 20);

    // The frames' bars and side lines in their colours.
    EXPECT_EQ (0xff631f1fu, panel (20, 45));   // DCO
    EXPECT_EQ (0xff631f1fu, panel (400, 45));  // HPF
    EXPECT_EQ (0xffafaf9bu, panel (20, 212));  // MASTER
    EXPECT_EQ (0xff92341bu, panel (120, 378)); // PORTAMENTO
    EXPECT_EQ (0xff0d417bu, panel (440, 378)); // ARPEGGIATOR
    EXPECT_EQ (0xff0d417bu, panel (440, 528)); // its bottom bar
    EXPECT_EQ (0xffaaaaaau, panel (16, 100));  // DCO's left side line
    EXPECT_EQ (0xffaaaaaau, panel (782, 450)); // ARPEGGIATOR's right side line
    EXPECT_EQ (0xff1c1c1eu, panel (700, 545)); // background below the frames
}

TEST_F (StandaloneWindow, OpensAtTheStoredZoom)
{
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (settingsFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                                 "  <VALUE name=\"scale\" val=\"1.3\"/>\n</PROPERTIES>\n"));
    RunningStandalone app;
    ASSERT_TRUE (app.started);
    const auto window = app.waitForWindow (1034, stripHeight + 718);
    ASSERT_TRUE (window.found);
    EXPECT_EQ (1034, window.width);
    EXPECT_EQ (stripHeight + 718, window.height);

    // The panel is drawn zoomed: the DCO bar, 20 rows high at 42, now
    // covers rows 55 to 80.
    const auto screen = captureScreen (window.x, window.y, window.width, window.height);
    ASSERT_TRUE (screen.isValid());
    EXPECT_EQ (0xff631f1fu, screen.at (40, stripHeight + 57));
    EXPECT_EQ (0xff631f1fu, screen.at (40, stripHeight + 78));
    EXPECT_EQ (0xffafaf9bu, screen.at (40, stripHeight + 280)); // MASTER at 210 x 1.3
}

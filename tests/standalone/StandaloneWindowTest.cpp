// Starts the built Standalone application on the test's virtual display and
// reads its window from the screen: the instrument's own panel, right below
// the options strip, at the zoom the settings hold.

#include "support/HostileFiles.h"
#include "support/JuceGTest.h"
#include "support/XScreen.h"

#include <juce_core/juce_core.h>

#include <thread>

using harlune::test::captureScreen;
using harlune::test::findWindows;

namespace
{

constexpr int stripHeight = 28; // the options strip above the panel

// Windows may go while the test walks the window tree.
const bool xErrorsIgnored = (harlune::test::ignoreXErrors(), true);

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
        started = process.start (juce::StringArray { HARLUNE_STANDALONE_APP },
                                 juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    }

    ~RunningStandalone() { process.kill(); }

    /** Waits up to 30 seconds for its window to show at this size. */
    static harlune::test::WindowPlace waitForWindow (int width, int height)
    {
        for (int attempt = 0; attempt < 300; ++attempt)
        {
            for (const auto& place : findWindows ("QEL Harlune-V2"))
                if (place.width == width && place.height == height)
                    return place;
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
        return {};
    }

    /** The windows of the application's name, and the application's state
        and output, for a failure message. */
    std::string describe()
    {
        std::string text = describeWindows();
        if (! process.isRunning())
            text += "; ended with " + std::to_string (process.getExitCode()) + ": "
                    + process.readAllProcessOutput().toStdString();
        return text;
    }

    static std::string describeWindows()
    {
        std::string text;
        for (const auto& place : findWindows ("QEL Harlune-V2"))
            text += " " + std::to_string (place.width) + "x" + std::to_string (place.height) + "+"
                    + std::to_string (place.x) + "+" + std::to_string (place.y);
        return text.empty() ? " none" : text;
    }

    /** The window's pixels once the pixel at (x, y) has this colour (the
        panel has painted), waiting up to 10 seconds. */
    static harlune::test::ScreenCapture waitForPaint (const harlune::test::WindowPlace& window,
                                                      int x, int y, std::uint32_t colour)
    {
        harlune::test::ScreenCapture screen;
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            screen = captureScreen (window.x, window.y, window.width, window.height);
            if (screen.isValid() && screen.at (x, y) == colour)
                break;
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
        return screen;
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
    ASSERT_TRUE (window.found) << "no window of 796 x " << stripHeight + 553 << "; windows:" << app.describe();

    // The bottom right frame is painted last.
    const auto screen = RunningStandalone::waitForPaint (window, 440, stripHeight + 528, 0xff0d417bu);
    ASSERT_TRUE (screen.isValid());
    const auto panel = [&] (int x, int y)
    { return screen.at (x, stripHeight + y); };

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
    ASSERT_TRUE (window.found) << "no window of 1034 x " << stripHeight + 718 << "; windows:" << app.describe();

    // The panel is drawn zoomed: the DCO bar, 20 rows high at 42, now
    // covers rows 55 to 80.
    const auto screen = RunningStandalone::waitForPaint (window, 40, stripHeight + 280, 0xffafaf9bu);
    ASSERT_TRUE (screen.isValid());
    EXPECT_EQ (0xff631f1fu, screen.at (40, stripHeight + 57));
    EXPECT_EQ (0xff631f1fu, screen.at (40, stripHeight + 78));
    EXPECT_EQ (0xffafaf9bu, screen.at (40, stripHeight + 280)); // MASTER at 210 x 1.3
}

TEST_F (StandaloneWindow, StartsWhateverItsSettingsFilesAre)
{
    // The instrument's settings file nested far too deep, and the
    // application's own settings file a pipe nobody writes to: both read as
    // missing, and the window opens at zoom 1.
    const juce::File applicationSettings ("~/.config/QEL Harlune-V2.settings");
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    juce::String nested;
    for (int i = 0; i < 50000; ++i)
        nested += "<a>";
    ASSERT_TRUE (settingsFile().replaceWithText ("<PROPERTIES><VALUE name=\"scale\" val=\"1.3\"/>" + nested + "</PROPERTIES>"));
    ASSERT_TRUE (harlune::test::makePipe (applicationSettings));

    RunningStandalone app;
    ASSERT_TRUE (app.started);
    const auto window = app.waitForWindow (796, stripHeight + 553);
    EXPECT_TRUE (window.found) << "no window of 796 x " << stripHeight + 553 << "; windows:" << app.describe();
    applicationSettings.deleteFile();
}

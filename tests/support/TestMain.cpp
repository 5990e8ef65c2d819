// Runs every test process with its own empty HOME, so that no test ever reads
// or writes a developer's or user's real settings and presets, and with
// JUCE's message manager in place (it needs no display).

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <filesystem>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    char pattern[] = "/tmp/harlune-test-home-XXXXXX";
    const char* home = mkdtemp (pattern);
    if (home == nullptr)
        return 2;
    setenv ("HOME", home, 1);

    // Without a DISPLAY, JUCE would try display :0, which may be another
    // test's virtual display (tools/with-display.sh) that goes away under it.
    // Tests that need a display are given one; the others get none.
    if (const char* display = getenv ("DISPLAY"); display == nullptr || *display == 0)
        setenv ("DISPLAY", ":4095", 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return result;
}

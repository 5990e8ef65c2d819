// Runs every test process with its own empty HOME, so that no test ever reads
// or writes a developer's or user's real settings and presets, and with
// JUCE's message manager in place (it needs no display).

#include "harness/EmptyHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    const harlune::test::EmptyHome home ("test");
    if (! home.isReady())
        return 2;

    // Without a DISPLAY, JUCE would try display :0, which may be another
    // test's virtual display (tools/with-display.sh) that goes away under it.
    // Tests that need a display are given one; the others get none.
    if (const char* display = getenv ("DISPLAY"); display == nullptr || *display == 0)
        setenv ("DISPLAY", ":4095", 1);

    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

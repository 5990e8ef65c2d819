// A host destroys an instance on a thread of its own choosing, while the
// plug-in's own message thread (a format wrapper's, on Linux, where the host
// runs no message loop the plug-in can use) may be in one of the instance's
// timers: the parameter state is written back to its tree on such a timer,
// every 20 ms while values change. Each case plays instances whose
// parameters change at every block and destroys each in the middle of that,
// many times over. A timer left running into a destroyed instance shows as a
// crash, or under AddressSanitizer as a report, not as a failed expectation,
// so the rounds run in a child process (a death test) that a crash ends
// instead of the suite. The window is short, the length of one write-back:
// a round meets it by chance, seldom on an idle machine, more often on a
// loaded one (as under CI's sanitizers), and every time under a debugger
// that stops at the timer.

#include "host/HostedPlugin.h"
#include "support/TempHome.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using harlune::test::Format;

namespace
{

[[noreturn]] void playAndDestroyInThisChild (Format format)
{
    const harlune::test::HostedPlugin plugin (format);

    juce::AudioBuffer<float> audio (2, harlune::test::blockSize);
    juce::MidiBuffer midi;
    juce::Random random (17);

    // The first write-back comes about 100 ms after an instance starts, then
    // one every 20 ms while values change: rounds of 100 to 160 ms end at
    // points spread over those 20 ms.
    for (int round = 0; round < 60; ++round)
    {
        auto instance = plugin.create();
        if (instance == nullptr)
            harlune::test::exitChild (false);

        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (100 + round * 7 % 60);
        while (std::chrono::steady_clock::now() < end)
        {
            for (auto* parameter : instance->getParameters())
                parameter->setValue (random.nextFloat());
            audio.clear();
            instance->processBlock (audio, midi);
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    }

    harlune::test::exitChild (true);
}

struct InstanceLifetime : ::testing::TestWithParam<Format>
{
};

TEST_P (InstanceLifetime, AnInstanceDestroyedWhileItsParametersChangeLeavesTheHostAlive)
{
    // The child runs this test's binary afresh, not a copy of a process that
    // may hold other threads' locks.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    EXPECT_EXIT (playAndDestroyInThisChild (GetParam()), ::testing::ExitedWithCode (0), "");
}

INSTANTIATE_TEST_SUITE_P (Formats, InstanceLifetime, ::testing::Values (Format::vst3, Format::vst2, Format::lv2),
                          harlune::test::formatName);

} // namespace

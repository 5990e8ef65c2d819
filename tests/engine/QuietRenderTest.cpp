// Stretches in which no voice sounds, rendered the cheap way
// (SynthEngine::renderSamples), against the reference path, which computes
// every sample in full: long rests with the chorus on and off, the LFO
// running, the arpeggiator on, parameters moved and the sample rate changed
// while nothing sounds, then notes again. Every sample must match bit for
// bit, on every instruction set the machine runs.

#include "harness/EngineRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace harlune;
using harlune::test::EngineRig;

namespace
{
constexpr float startRate = 48000.0f;

/** What the skipping engine should be doing at a moment of the scenario. */
enum class Expect
{
    nothing,
    steadyChorus, // the chorus runs alone on its settled input
    constant      // chorus off, the settled output written as it stands
};

struct Step
{
    double seconds; // counted at the starting rate
    std::function<void (EngineRig&)> apply;
    Expect expect = Expect::nothing;
};

struct Result
{
    std::vector<float> samples; // left and right interleaved
    std::vector<std::string> unmet;
};

Result render (bool reference, const std::vector<Step>& steps, double lengthSeconds)
{
    EngineRig rig (startRate);
    rig.engine.getParams().referenceRendering = reference;

    Result result;
    const int length = (int) (lengthSeconds * startRate);
    result.samples.reserve ((size_t) length * 2);

    // Blocks of many sizes, cut at every step, as a host's blocks and the
    // MIDI events in them cut the processor's stretches.
    const int blockSizes[] = { 256, 1, 31, 512, 64, 1000, 3, 4096, 65 };
    std::vector<float> left, right;
    size_t next = 0;
    int block = 0;

    for (int done = 0; done < length;)
    {
        while (next < steps.size() && (int) (steps[next].seconds * startRate) <= done)
        {
            const Step& step = steps[next++];
            const char* what = step.expect == Expect::steadyChorus ? "the steady chorus" : "the constant output";

            if (! reference && step.expect != Expect::nothing)
            {
                const bool met = step.expect == Expect::steadyChorus ? rig.engine.isChorusSteady() : rig.engine.isAtRest();
                if (! met)
                    result.unmet.push_back (std::string (what) + " at " + std::to_string (step.seconds) + " s");
            }

            if (step.apply != nullptr)
            {
                const juce::ScopedLock sl (rig.lock);
                step.apply (rig);
            }
        }

        int count = std::min (length - done, blockSizes[(size_t) block++ % std::size (blockSizes)]);
        if (next < steps.size())
            count = std::min (count, std::max (1, (int) (steps[next].seconds * startRate) - done));

        left.resize ((size_t) count);
        right.resize ((size_t) count);
        rig.renderBlock (count, left.data(), right.data());

        for (int i = 0; i < count; ++i)
        {
            result.samples.push_back (left[(size_t) i]);
            result.samples.push_back (right[(size_t) i]);
        }

        done += count;
    }

    return result;
}

/** The index of the first sample whose bits differ, or -1. */
long firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return 0;

    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            return (long) i;

    return -1;
}

Step set (double seconds, const char* id, float value)
{
    return { seconds, [=] (EngineRig& r)
             { r.set (id, value); } };
}

Step noteOn (double seconds, int note, float velocity)
{
    return { seconds, [=] (EngineRig& r)
             { r.engine.noteOn (note, velocity); } };
}

Step noteOff (double seconds, int note)
{
    return { seconds, [=] (EngineRig& r)
             { r.engine.noteOff (note); } };
}

Step expect (double seconds, Expect what)
{
    return { seconds, nullptr, what };
}

/** The reference against the cheap way, on every instruction set this
    machine runs (the steady chorus is built for several). */
void compare (const std::vector<Step>& steps, double lengthSeconds)
{
    const auto reference = render (true, steps, lengthSeconds);
    const int available = VoiceLanes::availableTargets();

    for (int target = 0; target < numLaneTargets; ++target)
    {
        if ((available & (1 << target)) == 0)
            continue;

        const int previous = VoiceLanes::forceTarget (target);
        const auto skipping = render (false, steps, lengthSeconds);
        VoiceLanes::forceTarget (previous);

        const char* name = VoiceLanes::targetName ((LaneTarget) target);
        const long difference = firstDifference (reference.samples, skipping.samples);
        EXPECT_EQ (difference, -1) << name << ": first different sample " << difference / 2 << " ("
                                   << (difference % 2 == 0 ? "left" : "right") << ")";

        for (const auto& unmet : skipping.unmet)
            ADD_FAILURE() << name << ": not reached: " << unmet;
    }
}
}

TEST (QuietRender, RestsWithTheChorusLfoAndChangesMatchTheReferenceBitForBit)
{
    compare ({
                 set (0.0, "chorus1enable", 1.0f),
                 set (0.0, "chorus2enable", 1.0f),
                 set (0.0, "dcolfovalue", 0.3f),
                 set (0.0, "filtermodulationvalue", 0.4f),
                 set (0.0, "lforate", 0.6f),
                 set (0.0, "lfotriggermode", 0.5f),
                 set (0.0, "lfodelaytime", 0.3f),
                 set (0.0, "adsrrelease", 0.2f),
                 set (0.0, "filterresonance", 0.7f),
                 noteOn (0.01, 48, 0.9f),
                 noteOn (0.01, 55, 0.7f),
                 noteOn (0.02, 60, 0.8f),
                 noteOff (0.4, 48),
                 noteOff (0.4, 55),
                 noteOff (0.4, 60),

                 // Both modes, then mode 1 alone, on the settled input.
                 expect (6.0, Expect::steadyChorus),
                 set (6.0, "chorus2enable", 0.0f),
                 set (6.5, "lfowaveform", 4.0f), // sample and hold
                 set (7.0, "volume", 0.2f),
                 expect (9.5, Expect::steadyChorus),

                 // Chorus off: the constant output; then the high-pass moves,
                 // the rate changes and mode 2 comes on while nothing sounds.
                 set (9.5, "chorus1enable", 0.0f),
                 expect (10.0, Expect::constant),
                 set (10.0, "hpfvalue", 0.5f),
                 { 10.5, [] (EngineRig& r)
                   { r.engine.setSampleRate (44100.0f); } },
                 set (11.0, "chorus2enable", 1.0f),
                 set (11.5, "lfodelaytime", 0.0f),
                 set (11.5, "lfowaveform", 2.0f),
                 { 12.0, [] (EngineRig& r)
                   { r.engine.getParams().pitchBend = 0.4f; } },

                 // The first notes after the rest.
                 expect (16.0, Expect::steadyChorus),
                 noteOn (16.0, 64, 0.6f),
                 noteOn (16.0, 67, 0.6f),
                 noteOff (16.3, 64),
                 noteOff (16.3, 67),

                 // Volume 0: the chorus's input is a zero.
                 set (22.0, "volume", 0.0f),
                 expect (26.0, Expect::steadyChorus),
                 set (26.0, "volume", 0.6f),
                 noteOn (26.5, 72, 1.0f),
                 noteOff (26.6, 72),
             },
             28.0);
}

TEST (QuietRender, RestsWithTheArpeggiatorOnMatchTheReferenceBitForBit)
{
    compare ({
                 set (0.0, "chorus1enable", 1.0f),
                 set (0.0, "dcolfovalue", 0.2f),
                 set (0.0, "lforate", 0.3f),
                 set (0.0, "adsrrelease", 0.15f),
                 set (0.0, "vcamode", 1.0f),
                 set (0.0, "arprate", 0.9f),

                 // The arpeggiator with no keys: nothing to play.
                 set (0.0, "arpenabled", 1.0f),
                 noteOn (0.5, 60, 0.8f),
                 noteOn (0.5, 67, 0.8f),
                 noteOff (1.5, 60),
                 noteOff (1.5, 67),
                 expect (7.0, Expect::steadyChorus),
                 set (7.0, "arprange", 1.0f),
                 set (7.5, "chorus1enable", 0.0f),
                 expect (9.0, Expect::constant),

                 // A latched pattern waiting for an external clock that
                 // does not come: the pattern is there, but no step plays.
                 set (9.0, "arpsyncenabled", 1.0f),
                 set (9.0, "midiclocksync", 1.0f),
                 set (9.0, "voicehold", 1.0f),
                 noteOn (9.1, 62, 0.8f),
                 noteOff (9.2, 62),
                 set (9.5, "chorus2enable", 1.0f),
                 expect (15.0, Expect::steadyChorus),

                 // The clock comes free: the steps play again.
                 set (15.0, "midiclocksync", 0.0f),
                 set (16.0, "voicehold", 0.0f),

                 // Everything stopped and a new key at once: the voices fall
                 // silent while the clock runs on to the next step.
                 noteOn (17.0, 64, 0.7f),
                 { 17.6, [] (EngineRig& r)
                   {
                       r.set ("panic", 1.0f);
                       r.engine.noteOn (60, 0.8f);
                   } },
                 noteOff (18.5, 60),
                 noteOff (18.5, 64),
                 set (18.6, "panic", 0.0f),
                 { 20.0, [] (EngineRig& r)
                   { r.engine.setSampleRate (96000.0f); } },
                 set (21.0, "arpenabled", 0.0f),
                 noteOn (22.0, 65, 0.5f),
                 noteOff (22.2, 65),
             },
             24.0);
}

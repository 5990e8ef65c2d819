/*
 * Drives a full Arpeggiator with an Lfo and PlayableParams' shared params and MIDI output,
 * rendering one sample at a time and reading back the note-ons and note-offs written. The fixture
 * advances the MIDI buffer's sample position after each rendered sample, so tests can check on
 * which sample a step sounded. Tests cover first-step timing, clock rates and triggers,
 * host-forced steps, voice rotation, per-step velocity, LFO restarts, random order, rebuilds,
 * reset and sample rate. A randomized run closes, checking that every note-on gets its note-off.
 */
#include "engine/Arpeggiator.h"
#include "engine/Lfo.h"

#include "VoiceTestSupport.h"
#include "harness/EngineRig.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

using namespace harlune;

namespace
{
// One MIDI event as read back: the sample position it was stamped with, the note number, the
// velocity byte and whether it was a note-on.
struct MidiNote
{
    int position;
    int note;
    int velocity;
    bool on;
};

struct ArpFixture : public ::testing::Test
{
    static constexpr float rate = 44100.0f;

    // Holds the params and the MIDI output buffer that the tests read; the two members below refer
    // into it.
    harlune::testing::PlayableParams playable { rate };
    SynthParams& params = playable.params;
    MidiOutBuffer& midiOut = playable.midiOut;
    // Declared before arp, so the Lfo exists when its address is passed to the arpeggiator.
    Lfo lfo { rate, &params };
    Arpeggiator arp { rate, &params, &lfo };

    // Every test starts with the arpeggiator on, in up mode over a single octave.
    ArpFixture()
    {
        params.arpEnabled = true;
        params.arpMode = Arpeggiator::upMode;
        params.arpRange = 0;
    }

    // Renders one sample and then advances the MIDI position, so events from the next sample carry
    // the next position. Returns what render returned, which the tests expect to be true once a
    // step sounds and false after the pattern empties.
    bool renderSample()
    {
        float left = 0.0f;
        float right = 0.0f;
        const bool held = arp.render (left, right);
        ++midiOut.samplePosition;
        return held;
    }

    void renderSamples (int count)
    {
        for (int i = 0; i < count; ++i)
            renderSample();
    }

    /** Steps only on triggers from here on. */
    void useExternalSteps()
    {
        // A synced 1/16 rate is set together with external sync because, per the clock tests,
        // steps then come only from triggers or MIDI clocks.
        arp.getClock().setSyncRate (1.0f / 3.0f, 120.0);
        arp.getClock().setExternalSync (true);
    }

    // One triggered step, taken by the single sample rendered after it.
    void step()
    {
        arp.getClock().triggerStep();
        renderSample();
    }

    // Converts and then clears the collected MIDI, checking that each message is on channel 1;
    // status 0x90 counts as note-on, anything else as note-off.
    std::vector<MidiNote> takeMidi()
    {
        std::vector<MidiNote> notes;

        for (const auto meta : midiOut.events)
        {
            const auto m = meta.getMessage();
            const int status = m.getRawData()[0] & 0xF0;
            EXPECT_EQ (1, m.getChannel());
            notes.push_back ({ meta.samplePosition, m.getNoteNumber(), m.getRawData()[2], status == 0x90 });
        }

        midiOut.events.clear();
        return notes;
    }

    // Only the note numbers of note-ons, in order.
    std::vector<int> takeNoteOns()
    {
        std::vector<int> ons;

        for (const auto& n : takeMidi())
            if (n.on)
                ons.push_back (n.note);

        return ons;
    }

    // How many of the voicesPerSet voices have their gate open.
    int gatedVoices()
    {
        int count = 0;

        for (int i = 0; i < voicesPerSet; ++i)
            count += arp.getVoice (i).gate ? 1 : 0;

        return count;
    }
};
}

//==============================================================================
TEST_F (ArpFixture, FirstStepSoundsOnTheSampleOfTheFirstNoteOn)
{
    struct Case
    {
        bool synced;
    };

    // The first step must not wait for the clock, free or synced.
    for (const auto c : { Case { false }, Case { true } })
    {
        arp.reset();
        midiOut.events.clear();
        midiOut.samplePosition = 0;

        if (c.synced)
            arp.getClock().setSyncRate (0.0f, 120.0);
        else
            arp.getClock().setFreeRate (0.0);

        // 37 samples with no keys give no MIDI and move the position to 37.
        renderSamples (37);
        EXPECT_TRUE (takeMidi().empty());

        arp.addNote (60);
        // The note sounds on the very next sample, stamped 37, at full velocity.
        EXPECT_TRUE (renderSample());

        const auto midi = takeMidi();
        ASSERT_EQ (1u, midi.size());
        EXPECT_EQ (37, midi[0].position);
        EXPECT_EQ (60, midi[0].note);
        EXPECT_EQ (127, midi[0].velocity);
        EXPECT_TRUE (midi[0].on);

        arp.removeNote (60);
    }
}

TEST_F (ArpFixture, StepsFollowTheClockRate)
{
    arp.getClock().setFreeRate (1.0); // one step every 1764 samples
    // One sample is rendered before the position is reset, so the first step lands at position 0.
    renderSample();
    midiOut.samplePosition = 0;
    arp.addNote (60);
    arp.addNote (64);

    // One second gives 44100 / 1764 = 25 note-ons, at 0, 1764, 3528 and so on.
    renderSamples (44100);

    const auto midi = takeMidi();
    std::vector<int> onPositions;

    for (const auto& n : midi)
        if (n.on)
            onPositions.push_back (n.position);

    ASSERT_EQ (25u, onPositions.size());
    EXPECT_EQ (0, onPositions[0]);
    EXPECT_EQ (1764, onPositions[1]);
    EXPECT_EQ (2 * 1764, onPositions[2]);
}

TEST_F (ArpFixture, ExternalStepsWaitForTriggers)
{
    useExternalSteps();
    arp.addNote (60);
    renderSamples (1000);
    EXPECT_TRUE (takeMidi().empty());

    // One clock of the six that a 1/16 step needs.
    arp.getClock().midiClockTick();
    renderSamples (10);
    EXPECT_TRUE (takeMidi().empty());

    // Clocks two to six complete the step.
    for (int i = 0; i < 5; ++i)
        arp.getClock().midiClockTick();

    renderSamples (10);
    EXPECT_EQ ((std::vector<int> { 60 }), takeNoteOns());
}

TEST_F (ArpFixture, HostCrossingAStepBoundaryForcesTheNextStep)
{
    // 1/16 at 120 BPM puts natural steps 44100 / 8 = 5512.5 samples apart.
    arp.getClock().setSyncRate (1.0f / 3.0f, 120.0);
    renderSample();
    arp.addNote (60);
    arp.addNote (64);
    // The first render with keys plays entry 0.
    renderSample();
    EXPECT_EQ ((std::vector<int> { 60 }), takeNoteOns());

    // Phase 0.99 and then 0.01: the host crossed into a new step, so one step is forced.
    arp.getClock().alignToHost (test::hostPlaying (1.2475, 120.0));
    arp.getClock().alignToHost (test::hostPlaying (1.2525, 120.0));

    renderSample();
    // The forced step plays the next entry. From phase 0.01 the next natural step is about 0.99 ×
    // 5512.5 ≈ 5457 samples away, so the next 100 samples stay silent.
    EXPECT_EQ ((std::vector<int> { 64 }), takeNoteOns());
    renderSamples (100);
    EXPECT_TRUE (takeNoteOns().empty());
}

//==============================================================================
TEST_F (ArpFixture, VoiceRotation)
{
    struct Case
    {
        bool vcaEnvelope;
        int voiceCount;
        std::vector<int> keys;
        std::vector<int> expectedVoices;
    };

    // With the envelope VCA, steps rotate through voiceCount voices, starting at voice 1 and
    // wrapping to 0. A repeated note stays on its voice and a single voice stays on 0. With the
    // gate VCA every step uses voice 0.
    const Case cases[] = {
        { true, 2, { 60, 64 }, { 1, 0, 1, 0, 1 } },
        { true, 3, { 60, 64, 67 }, { 1, 2, 0, 1, 2 } },
        { true, 6, { 60 }, { 1, 1, 1, 1, 1 } }, // a repeated note keeps its voice
        { true, 1, { 60, 64 }, { 0, 0, 0, 0, 0 } },
        { false, 6, { 60, 64, 67 }, { 0, 0, 0, 0, 0 } }, // the gate VCA strikes one voice
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "envelope VCA " << c.vcaEnvelope << ", " << c.voiceCount << " voices");

        // A fresh arpeggiator per case starts the rotation from scratch; params is shared, so
        // vcaEnvelope is set for each case.
        Arpeggiator fresh { rate, &params, &lfo };
        params.vcaEnvelope = c.vcaEnvelope;
        fresh.setVoiceCount (c.voiceCount);
        fresh.getClock().setSyncRate (1.0f / 3.0f, 120.0);
        fresh.getClock().setExternalSync (true);

        for (int k : c.keys)
            fresh.addNote (k);

        for (size_t i = 0; i < c.expectedVoices.size(); ++i)
        {
            fresh.getClock().triggerStep();
            float left = 0.0f, right = 0.0f;
            fresh.render (left, right);

            const int v = fresh.getCurrentVoice();
            EXPECT_EQ (c.expectedVoices[i], v) << "step " << i;
            // The keys are pressed in ascending order, so up mode plays them in that order and
            // step i sounds key i mod count.
            EXPECT_EQ (c.keys[i % c.keys.size()], fresh.getVoice (v).lastNote);

            int gated = 0;

            for (int j = 0; j < voicesPerSet; ++j)
                gated += fresh.getVoice (j).gate ? 1 : 0;

            // Exactly one voice is gated after each step: the one just struck.
            EXPECT_EQ (1, gated) << "step " << i;
        }

        midiOut.events.clear();
    }
}

TEST_F (ArpFixture, VoiceCountIsClamped)
{
    // Values outside 1 to 12 are clamped: 0 becomes 1 and 40 becomes 12.
    arp.setVoiceCount (0);
    EXPECT_EQ (1, arp.getVoiceCount());
    arp.setVoiceCount (40);
    EXPECT_EQ (12, arp.getVoiceCount());
}

TEST_F (ArpFixture, TriggerVelocityAppliesToOneStep)
{
    useExternalSteps();
    arp.addNote (60);
    arp.addNote (64);

    // The arpeggiator's own triggerStep takes a velocity for the step it triggers only; the
    // arpeggiator's velocity stays 1.
    arp.triggerStep (64.0f / 127.0f);
    renderSample();
    EXPECT_FLOAT_EQ (64.0f / 127.0f, arp.getVoice (0).velocity);
    EXPECT_EQ (1.0f, arp.getVelocity());

    // The next plain step is back at full velocity.
    step();
    EXPECT_EQ (1.0f, arp.getVoice (0).velocity);

    const auto midi = takeMidi();
    // A note-on at 64, its note-off, then a note-on at 127.
    ASSERT_EQ (3u, midi.size());
    EXPECT_EQ (64, midi[0].velocity);
    EXPECT_FALSE (midi[1].on);
    EXPECT_EQ (127, midi[2].velocity);
}

TEST_F (ArpFixture, EveryStepRestartsTheLfo)
{
    struct Case
    {
        int triggerMode;
        bool phaseRestarts;
    };

    // Modes 0 and 2 restart the phase and mode 1 keeps it; all three reset the delay fade and
    // counter.
    for (const auto c : { Case { 0, true }, Case { 1, false }, Case { 2, true } })
    {
        SCOPED_TRACE (c.triggerMode);
        arp.reset();
        params.lfoTriggerMode = c.triggerMode;
        // With this rate and no delay, the asserts below require that 300 ticks move the phase off
        // 0 and bring the delay fade to 1.
        params.lfoRate = 0.5f;
        params.lfoDelayTime = 0.0f;
        lfo.updateRate();
        useExternalSteps();
        arp.addNote (60);

        for (int i = 0; i < 300; ++i)
            lfo.tick();

        ASSERT_GT (lfo.getCore().getPhase(), 0.0);
        ASSERT_EQ (1.0f, lfo.getDelayFade());
        // Kept for comparison in the mode that does not restart the phase.
        const double phaseBefore = lfo.getCore().getPhase();

        step();

        EXPECT_EQ (0.0f, lfo.getDelayFade());
        EXPECT_EQ (0, lfo.getDelayCounter());
        EXPECT_EQ (c.phaseRestarts ? 0.0 : phaseBefore, lfo.getCore().getPhase());
    }
}

//==============================================================================
TEST_F (ArpFixture, RandomOrderNeverRepeatsAnEntry)
{
    useExternalSteps();
    arp.setSpecialMode (Arpeggiator::randomOrder);

    for (int k = 60; k < 68; ++k)
        arp.addNote (k);

    std::array<int, 128> played {};
    int previous = -1;

    // 4000 steps over 8 keys average 500 per key; the test asks only for more than 150 each and
    // never the same note twice in a row.
    for (int i = 0; i < 4000; ++i)
    {
        step();
        const auto ons = takeNoteOns();
        ASSERT_EQ (1u, ons.size());
        ASSERT_NE (previous, ons[0]) << "step " << i;
        previous = ons[0];
        ++played[(size_t) previous];
    }

    // Every entry comes up, the first and the last too.
    for (int k = 60; k < 68; ++k)
        EXPECT_GT (played[(size_t) k], 150) << k;
}

TEST_F (ArpFixture, RandomOrderWithOneEntryPlaysIt)
{
    useExternalSteps();
    arp.setSpecialMode (Arpeggiator::randomOrder);
    arp.addNote (72);

    // With a single entry the no-repeat rule cannot hold, so the one key is played every time.
    for (int i = 0; i < 20; ++i)
    {
        step();
        EXPECT_EQ ((std::vector<int> { 72 }), takeNoteOns());
    }
}

TEST_F (ArpFixture, RebuildKeepsTheStepIndex)
{
    useExternalSteps();
    arp.addNote (60);
    arp.addNote (64);
    arp.addNote (67);
    // Steps 0 and 1 play 60 and 64, leaving the index at 2.
    step();
    step();
    EXPECT_EQ ((std::vector<int> { 60, 64 }), takeNoteOns());

    // 60 62 64 now: the next step plays entry 2.
    arp.addNote (62);
    step();
    EXPECT_EQ ((std::vector<int> { 64 }), takeNoteOns());

    // 60 62 now: entry 3 lies beyond it, so the pattern starts over.
    arp.removeNote (64);
    arp.removeNote (67);
    step();
    EXPECT_EQ ((std::vector<int> { 60 }), takeNoteOns());
}

TEST_F (ArpFixture, EmptyPatternReleasesTheVoiceAndStartsOver)
{
    useExternalSteps();
    arp.addNote (60);
    arp.addNote (64);
    step();
    step();
    takeMidi();

    // Releasing every key empties the pattern, since hold is off.
    arp.removeNote (60);
    arp.removeNote (64);
    // The next sample sends the note-off for the last note, 64, and reports nothing sounding.
    EXPECT_FALSE (renderSample());

    const auto midi = takeMidi();
    ASSERT_EQ (1u, midi.size());
    EXPECT_FALSE (midi[0].on);
    EXPECT_EQ (64, midi[0].note);
    EXPECT_EQ (0, gatedVoices());
    // The step index is back at 0 and the phase at 1.0, a full step.
    EXPECT_EQ (0, arp.getStepIndex());
    EXPECT_EQ (1.0, arp.getClock().getPhase());

    // Pressed as 67 and then 62, the new pattern starts at entry 0, the lower key.
    arp.addNote (67);
    arp.addNote (62);
    step();
    EXPECT_EQ ((std::vector<int> { 62 }), takeNoteOns());
}

TEST_F (ArpFixture, ResetSilencesTheVoicesAndSendsTheirNoteOffs)
{
    useExternalSteps();
    // Envelope VCA, so a voice's adsr level can be checked.
    params.vcaEnvelope = true;
    arp.addNote (60);
    arp.addNote (64);
    step();
    step();
    // 50 more samples let the envelope rise above 0.5.
    renderSamples (50);
    takeMidi();

    const int sounding = arp.getCurrentVoice();
    ASSERT_TRUE (arp.getVoice (sounding).gate);
    ASSERT_GT (arp.getVoice (sounding).adsr.level, 0.5);
    // Voice 5 is marked sustained only to see reset clear it.
    arp.getVoice (5).sustained = true;

    // The note-off from reset is stamped with the current position.
    midiOut.samplePosition = 99;
    arp.reset();

    const auto midi = takeMidi();
    // Only the sounding note, 64, gets a note-off.
    ASSERT_EQ (1u, midi.size());
    EXPECT_FALSE (midi[0].on);
    EXPECT_EQ (64, midi[0].note);
    EXPECT_EQ (99, midi[0].position);

    for (int i = 0; i < voicesPerSet; ++i)
    {
        EXPECT_FALSE (arp.getVoice (i).gate);
        EXPECT_FALSE (arp.getVoice (i).sustained);
        EXPECT_EQ (0.0, arp.getVoice (i).adsr.level);
    }

    EXPECT_EQ (0, arp.getPatternLength());
    EXPECT_EQ (0, arp.getNoteCount());
    // With no keys, rendering reports nothing sounding.
    EXPECT_FALSE (renderSample());

    // Nothing gated: a second reset writes nothing.
    arp.reset();
    EXPECT_TRUE (takeMidi().empty());
}

TEST_F (ArpFixture, SampleRateReachesClockAndVoices)
{
    arp.getClock().setFreeRate (0.0);
    // The clock takes the new sample rate but keeps its increment until its next rate call, while
    // voice 11's gate attack step is already 700 / 48000.
    arp.setSampleRate (48000.0f);

    EXPECT_EQ (48000.0f, arp.getClock().getSampleRate());
    EXPECT_EQ (1.0 / rate, arp.getClock().getIncrement());
    EXPECT_FLOAT_EQ (700.0f / 48000.0f, arp.getVoice (11).gateEnvelope.attackStep);
}

//==============================================================================
// Whatever the player and the host do, every note-on sent out gets its
// note-off, and at most one note sounds at the output at a time.
TEST_F (ArpFixture, EveryMidiNoteOnIsMatchedByANoteOff)
{
    // A fixed seed makes every run play the same rounds.
    std::mt19937 random (20261214);
    auto pick = [&random] (int lo, int hi)
    { return std::uniform_int_distribution<int> (lo, hi) (random); };

    // Per-note count of unmatched note-ons, and their total over all notes, which may never exceed
    // one.
    std::array<int, 128> sounding {};
    int total = 0;
    int noteOns = 0;
    // Mirrors the keys pressed, so releases pick a key that was pressed.
    std::vector<int> held;

    // Checks one round's events in order, then clears the buffer and restarts the position for the
    // next round.
    auto account = [&]
    {
        for (const auto meta : midiOut.events)
        {
            const auto message = meta.getMessage();
            const auto* data = message.getRawData();
            auto& count = sounding[(size_t) data[1]];

            if ((data[0] & 0xF0) == 0x90)
            {
                // A note-on while another note sounds would put two notes at the output.
                ASSERT_EQ (0, total) << "a second note-on while note " << (int) data[1] << " sounds";
                ++count;
                ++total;
                ++noteOns;
            }
            else
            {
                ASSERT_EQ ((data[0] & 0xF0), 0x80);
                // A note-off must match a sounding note-on for the same note.
                ASSERT_EQ (1, count) << "note-off without note-on for " << (int) data[1];
                --count;
                --total;
            }
        }

        midiOut.events.clear();
        midiOut.samplePosition = 0;
    };

    for (int round = 0; round < 3000; ++round)
    {
        // Of 14 equally likely actions, 3 press a key and 2 release one. Each of the rest changes
        // hold, mode, range, order, voices, sync or free rate, triggers a velocity step, or
        // resets.
        switch (pick (0, 13))
        {
            case 0:
            case 1:
            case 2:
            {
                const int note = pick (0, 127);
                held.push_back (note);
                arp.addNote (note);
                break;
            }
            case 3:
            case 4:
                if (! held.empty())
                {
                    // A random held key to release.
                    const auto i = (size_t) pick (0, (int) held.size() - 1);
                    arp.removeNote (held[i]);
                    held.erase (held.begin() + (long) i);
                }
                break;
            case 5: arp.setHold (pick (0, 1) == 1); break;
            case 6:
                params.arpMode = pick (0, 2);
                arp.rebuildPattern (true);
                break;
            case 7:
                params.arpRange = pick (0, 2);
                arp.rebuildPattern (true);
                break;
            case 8:
                arp.setSpecialMode (pick (0, 3));
                arp.rebuildPattern (true);
                break;
            case 9:
                arp.reset();
                // Reset forgets the keys, so the mirror empties too.
                held.clear();
                break;
            case 10:
                arp.setVoiceCount (pick (1, 12));
                params.vcaEnvelope = pick (0, 1) == 1;
                break;
            case 11: arp.triggerStep ((float) pick (1, 127) * (1.0f / 127.0f)); break;
            case 12:
                arp.getClock().setExternalSync (pick (0, 1) == 1);
                // One of the four synced values: 0, 1/3, 2/3 or 1.
                arp.getClock().setSyncRate ((float) pick (0, 3) / 3.0f, 120.0);
                break;
            // Free rates of 0, 0.25, 0.5, 0.75 or 1.
            default: arp.getClock().setFreeRate ((double) pick (0, 4) / 4.0); break;
        }

        // Up to 3000 samples, about 68 ms at 44100 Hz.
        renderSamples (pick (0, 3000));
        account();

        // With an empty pattern, one more sample must have silenced the last note.
        if (arp.getPatternLength() == 0)
        {
            renderSample();
            account();
            ASSERT_EQ (0, total) << "round " << round;
        }
    }

    // Enough note-ons to show that the run actually played.
    EXPECT_GT (noteOns, 500);

    // A final reset must send any outstanding note-off.
    arp.reset();
    account();
    EXPECT_EQ (0, total);
}

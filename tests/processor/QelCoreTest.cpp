// The processor as a host drives it: blocks rendered with every MIDI event at
// its own sample, the MIDI handler's rules, MIDI learn, the MIDI output
// hand-over, host tempo, program changes and the framework overrides.

#include "processor/PresetFolder.h"
#include "processor/QelCore.h"
#include "support/JuceGTest.h"
#include "support/MessageLoop.h"
#include "support/TempHome.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace harlune;
using harlune::test::str;

namespace
{
// At 48 kHz a 64-sample block lasts 1/750 of a second, so 750 blocks make one second.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

// An event and its sample offset inside the block, turned into a MidiBuffer by midiOf.
struct TimedMessage
{
    juce::MidiMessage message;
    int sample;
};

juce::MidiMessage noteOn (int channel, int note, int velocity)
{
    // The velocity is cast to uint8 so JUCE's 0..127 integer overload is chosen rather than the
    // float one.
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
}

juce::MidiMessage noteOff (int channel, int note) { return juce::MidiMessage::noteOff (channel, note); }
juce::MidiMessage cc (int channel, int controller, int value) { return juce::MidiMessage::controllerEvent (channel, controller, value); }
juce::MidiMessage midiClock() { return juce::MidiMessage::midiClock(); }

/** One block through the processor; midi holds the MIDI out afterwards. */
juce::AudioBuffer<float> process (QelCore& core, juce::MidiBuffer& midi, int numSamples = blockSize)
{
    // The buffer is cleared first, so any non-zero sample after processBlock came from the
    // processor.
    juce::AudioBuffer<float> audio (2, numSamples);
    audio.clear();
    core.processBlock (audio, midi);
    return audio;
}

/** A processor that has played one silent block at the host's rate, as
        it is by the time a user can touch anything. */
std::unique_ptr<QelCore> makeCore()
{
    auto core = std::make_unique<QelCore>();
    // The engine takes the host's rate only when a block is processed (see
    // TheEngineStartsAt44100AndFollowsTheFirstBlock), so one silent block is played here.
    core->setRateAndBufferSizeDetails (sampleRate, blockSize);
    juce::MidiBuffer none;
    process (*core, none);
    return core;
}

juce::MidiBuffer midiOf (std::initializer_list<TimedMessage> events)
{
    // Events at the same sample stay in the order they are added, which
    // EventsAtOneSampleRunInTheOrderOfTheBuffer depends on.
    juce::MidiBuffer midi;
    for (const auto& e : events)
        midi.addEvent (e.message, e.sample);
    return midi;
}

// A flat copy of one output message, so whole sequences compare with EXPECT_EQ. Note and velocity
// are -1 when the message is shorter than three bytes.
struct OutEvent
{
    int sample;
    int status;
    int note;
    int velocity;

    bool operator== (const OutEvent& o) const
    {
        return sample == o.sample && status == o.status && note == o.note && velocity == o.velocity;
    }
};

std::ostream& operator<< (std::ostream& os, const OutEvent& e)
{
    // The status byte prints in hex, and std::dec is restored so that note and velocity print in
    // decimal.
    return os << "{" << e.sample << ", 0x" << std::hex << e.status << std::dec << ", " << e.note << ", " << e.velocity << "}";
}

// Events are read in buffer order, which means sorted by sample position.
std::vector<OutEvent> eventsOf (const juce::MidiBuffer& midi)
{
    std::vector<OutEvent> result;
    for (const auto metadata : midi)
    {
        const auto m = metadata.getMessage();
        result.push_back ({ metadata.samplePosition, m.getRawData()[0],
                            m.getRawDataSize() > 1 ? m.getRawData()[1] : -1,
                            m.getRawDataSize() > 2 ? m.getRawData()[2] : -1 });
    }
    return result;
}

// Only note-on positions are collected, so note-offs from the arpeggiator never enter the
// comparison.
std::vector<int> noteOnSamples (const juce::MidiBuffer& midi)
{
    std::vector<int> result;
    for (const auto metadata : midi)
        if (metadata.getMessage().isNoteOn())
            result.push_back (metadata.samplePosition);
    return result;
}

// Compares bit patterns rather than values. Equal NaNs with the same bits match, while +0 and -0
// do not, which gives bit-for-bit equality.
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }

struct QelCoreTest : ::testing::Test
{
    void SetUp() override
    {
        // User data is wiped on both sides of each test, so a preset folder or settings written by
        // one test never reach the next.
        test::wipeUserData();
        core = makeCore();
    }

    void TearDown() override
    {
        // The processor is destroyed before the wipe, so nothing it still holds outlives the
        // cleanup.
        core.reset();
        test::wipeUserData();
    }

    ParameterStore& store() { return core->getParameterStore(); }
    SynthEngine& engine() { return core->getEngine(); }
    SynthParams& params() { return *core->getSynthParams(); }
    Arpeggiator& arp() { return engine().getArpeggiator(); }
    ArpClock& arpClock() { return arp().getClock(); }
    VoiceManager& voices() { return engine().getVoiceManager(); }

    void set (const juce::String& id, float normalised)
    {
        // The value is normalised 0..1. setValueNotifyingHost also tells attached listeners, as a
        // host edit would.
        store().parametersById[id]->setValueNotifyingHost (normalised);
    }

    float value (const juce::String& id) { return store().getParameterValue (id); }
    // The parameter index a controller drives. The tests read 0 as no binding.
    int controllerEntry (int controller) { return store().controllerMap[(size_t) controller].load(); }

    /** Renders one block with these events and returns the MIDI out. */
    juce::MidiBuffer run (std::initializer_list<TimedMessage> events, int numSamples = blockSize)
    {
        auto midi = midiOf (events);
        // The rendered audio is kept in the audio member for later checks, and the MIDI buffer now
        // holds the output.
        audio = process (*core, midi, numSamples);
        return midi;
    }

    int openGates()
    {
        int count = 0;
        for (int i = 0; i < voicesPerSet; ++i)
            count += voices().getVoice (i).gate ? 1 : 0;
        return count;
    }

    // Returns the first voice that is gated and last played note, or nullptr when there is none.
    const Voice* gatedVoiceWithNote (int note)
    {
        for (int i = 0; i < voicesPerSet; ++i)
            if (const auto& v = voices().getVoice (i); v.gate && v.lastNote == note)
                return &v;
        return nullptr;
    }

    void switchArpToExternalTrigger()
    {
        // Only with all three switches on do channel-16 notes trigger arpeggiator steps instead of
        // sounding.
        set (ParameterIds::arpenabled, 1.0f);
        set (ParameterIds::arpsyncenabled, 1.0f);
        set (ParameterIds::miditriggerarp16sync, 1.0f);
    }

    std::unique_ptr<QelCore> core;
    juce::AudioBuffer<float> audio;
};
}

//==============================================================================
TEST_F (QelCoreTest, AnAbsurdTuningForOneNoteNeverSilencesTheInstrument)
{
    // Played through the processor: the retuned note, then ordinary notes,
    // which must sound as ever (before, every later note gave NaN or values
    // near 1e18 until the plug-in was loaded anew).
    const auto hostChunkWith10000Semitones = [] (QelCore& c)
    {
        // The state goes through copyXmlToBinary and setStateInformation, the same path a host
        // chunk takes on restore.
        auto state = c.createStateXml ({});
        auto* table = state->getChildByName ("programs")->getChildElement (0)->getChildByName ("tuningtable");
        table->getChildElement (60)->setAttribute ("tuning", 10000.0);
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (*state, chunk);
        c.setStateInformation (chunk.getData(), (int) chunk.getSize());
    };

    const auto tunFileWith100000000Cents = [] (QelCore& c)
    {
        test::ScratchFolder scratch;
        const auto file = scratch.folder.getChildFile ("wild.tun");
        // A .tun text that gives note 60 a value of 100000000 cents.
        ASSERT_TRUE (file.replaceWithText ("[Tuning]\nnote 60=100000000\n"));
        c.loadTuningFile (file);
    };

    // The editor writes the table with plain stores; the voices cope.
    const auto writtenIntoTheTable = [] (QelCore& c)
    { c.getSynthParams()->tuningTable[60] = 10000.0f; };

    struct Case
    {
        const char* what;
        std::function<void (QelCore&)> retune;
    };

    const Case cases[] = {
        { "host chunk", hostChunkWith10000Semitones },
        { ".tun file", tunFileWith100000000Cents },
        { "table written directly", writtenIntoTheTable },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new processor for each case, so a retuning never carries over into the next case.
        core = makeCore();
        c.retune (*core);

        // Sends each note-on in its own block at sample 0, then renders the given number of empty
        // blocks. It counts non-finite left samples and finds the peak over finite ones, then
        // releases the notes and returns the RMS of the left channel.
        const auto play = [this] (std::initializer_list<int> notes, int blocks)
        {
            for (const int note : notes)
                run ({ { noteOn (1, note, 100), 0 } });

            float peak = 0.0f;
            double sumOfSquares = 0.0;
            int nonFinite = 0;

            for (int b = 0; b < blocks; ++b)
            {
                run ({});
                for (int i = 0; i < blockSize; ++i)
                {
                    const float x = audio.getSample (0, i);
                    if (! std::isfinite (x))
                        ++nonFinite;
                    else
                        peak = std::max (peak, std::abs (x));
                    sumOfSquares += (double) x * (double) x;
                }
            }

            for (const int note : notes)
                run ({ { noteOff (1, note), 0 } });

            EXPECT_EQ (0, nonFinite);
            EXPECT_LT (peak, 1.0f);
            return std::sqrt (sumOfSquares / (blocks * blockSize));
        };

        // 200 blocks of the retuned note (12800 samples), then 200 empty blocks so it fades before
        // the chord.
        play ({ 60 }, 200);
        for (int b = 0; b < 200; ++b)
            run ({});

        // An RMS above 0.02 over the chord shows the later notes play at a normal level.
        EXPECT_GT (play ({ 48, 52, 55, 60 }, 200), 0.02) << "later notes sound";
    }
}

//==============================================================================
TEST_F (QelCoreTest, ANoteSoundsFromTheSampleItIsStampedWith)
{
    // A second processor in the same state that gets no MIDI, giving the silent reference for each
    // sample.
    auto twin = makeCore();

    run ({ { noteOn (1, 60, 100), 37 } });
    juce::MidiBuffer none;
    const auto silent = process (*twin, none);

    for (int channel = 0; channel < 2; ++channel)
    {
        // Samples 0..36 come before the note's stamp at 37 and must match the silent twin bit for
        // bit.
        for (int i = 0; i < 37; ++i)
        {
            EXPECT_TRUE (sameBits (silent.getSample (channel, i), audio.getSample (channel, i))) << channel << " " << i;
            EXPECT_LT (std::abs (audio.getSample (channel, i)), 1.0e-7f) << i;
        }

        // From sample 37 the output differs, and by sample 63 it is clearly audible.
        EXPECT_FALSE (sameBits (silent.getSample (channel, 37), audio.getSample (channel, 37)));
        EXPECT_GT (std::abs (audio.getSample (channel, 63)), 1.0e-4f);
    }
}

TEST_F (QelCoreTest, EventsAtOneSampleRunInTheOrderOfTheBuffer)
{
    // The note-on and then the note-off at sample 0 leave nothing held. Events are not regrouped
    // by type.
    run ({ { noteOn (1, 60, 100), 0 }, { noteOff (1, 60), 0 } });
    EXPECT_EQ (0, openGates());
    EXPECT_EQ (0, arp().getNoteCount());

    // In the reverse order the early note-off finds nothing to end, and the note-on then holds.
    run ({ { noteOff (1, 62), 0 }, { noteOn (1, 62, 100), 0 } });
    EXPECT_NE (nullptr, gatedVoiceWithNote (62));
    EXPECT_EQ (1, arp().getNoteCount());
}

TEST_F (QelCoreTest, VelocityReachesTheEngineScaledBy1Over127)
{
    struct Case
    {
        int note;
        int midiVelocity;
        float expected;
    };
    // Each MIDI velocity is divided by 127: 64/127 = 0.503937 and 1/127 = 0.0078740157. Channel 3
    // is played like any other.
    const Case cases[] = { { 60, 127, 1.0f }, { 62, 64, 0.503937f }, { 64, 1, 0.0078740157f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.midiVelocity);
        run ({ { noteOn (3, c.note, c.midiVelocity), 5 } });
        const auto* voice = gatedVoiceWithNote (c.note);
        ASSERT_NE (nullptr, voice);
        EXPECT_FLOAT_EQ (c.expected, voice->velocity);
    }
}

TEST_F (QelCoreTest, PitchBendUsesTheDivisor8191_5)
{
    struct Case
    {
        int channel;
        int wheel;
        float expected;
    };
    // bend = (wheel - 8192) / 8191.5, so 0 gives -8192/8191.5 = -1.0000610 and 16383 gives
    // 8191/8191.5 = 0.9999390. The ends are slightly asymmetric, and channels 1, 9 and 16 are all
    // read.
    const Case cases[] = { { 1, 0, -1.0000610f }, { 9, 8192, 0.0f }, { 16, 16383, 0.9999390f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.wheel);
        run ({ { juce::MidiMessage::pitchWheel (c.channel, c.wheel), 10 } });
        EXPECT_FLOAT_EQ (c.expected, params().pitchBend);
    }
}

//==============================================================================
TEST_F (QelCoreTest, MidiClockStepsTheArpeggiatorEveryNthClock)
{
    set (ParameterIds::arpenabled, 1.0f);
    set (ParameterIds::arpsyncenabled, 1.0f);
    set (ParameterIds::midiclocksync, 1.0f);
    run ({ { noteOn (1, 60, 100), 0 } });

    // Raw arp rate -> sync factor 0.5, 1, 2, 3; the triplet feel of the sync
    // mode leaves the count alone.
    struct Case
    {
        float arpRate;
        float syncMode;
        int clocksPerStep;
    };
    const Case cases[] = { { 0.0f, 0.0f, 12 }, { 1.0f / 3.0f, 0.0f, 6 }, { 2.0f / 3.0f, 0.0f, 3 }, { 1.0f, 0.0f, 2 }, { 1.0f / 3.0f, 0.5f, 6 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.clocksPerStep);
        set (ParameterIds::arprate, c.arpRate);
        set (ParameterIds::arpsyncmode, c.syncMode);

        // midiStart at sample 0 resets the count, so each case counts from zero.
        auto midi = midiOf ({ { juce::MidiMessage::midiStart(), 0 } });
        std::vector<int> expected;
        // Clocks sit at samples 10..240. A step is due on every clock whose number divides by
        // clocksPerStep; with 12, the steps fall at samples 120 and 240.
        for (int k = 1; k <= 24; ++k)
        {
            midi.addEvent (midiClock(), 10 * k);
            if (k % c.clocksPerStep == 0)
                expected.push_back (10 * k);
        }

        // The 256-sample block holds all 24 clocks at once.
        process (*core, midi, 256);
        EXPECT_EQ (expected, noteOnSamples (midi));
    }
}

TEST_F (QelCoreTest, StartAndContinueRestartTheClockCountWithoutAStep)
{
    set (ParameterIds::arpenabled, 1.0f);
    set (ParameterIds::arpsyncenabled, 1.0f);
    set (ParameterIds::arprate, 1.0f / 3.0f);
    set (ParameterIds::midiclocksync, 1.0f);
    run ({ { noteOn (1, 60, 100), 0 } });

    for (const auto& restart : { juce::MidiMessage::midiStart(), juce::MidiMessage::midiContinue() })
    {
        SCOPED_TRACE (restart.getDescription());
        // Four clocks at samples 1..4, a restart at 10, and six clocks at 11..16. With six clocks
        // per step, the only step is the sixth clock after the restart (sample 16). The four
        // earlier clocks are forgotten, and the restart plays no step of its own.
        auto midi = midiOf ({ { juce::MidiMessage::midiStart(), 0 } });
        for (int k = 1; k <= 4; ++k)
            midi.addEvent (midiClock(), k);
        midi.addEvent (restart, 10);
        for (int k = 1; k <= 6; ++k)
            midi.addEvent (midiClock(), 10 + k);

        process (*core, midi);
        EXPECT_EQ (std::vector<int> { 16 }, noteOnSamples (midi));
    }
}

TEST_F (QelCoreTest, ClockStartAndContinueAreIgnoredWithoutClockSync)
{
    set (ParameterIds::midiclocksync, 1.0f);
    // With clock sync on, the three clocks are counted.
    run ({ { midiClock(), 0 }, { midiClock(), 1 }, { midiClock(), 2 } });
    ASSERT_EQ (3, arpClock().getMidiClockCounter());

    set (ParameterIds::midiclocksync, 0.0f);
    // With sync off, clocks, start and continue are all passed over: the counter keeps 3 and no
    // step waits.
    run ({ { juce::MidiMessage::midiStart(), 0 }, { midiClock(), 1 }, { juce::MidiMessage::midiContinue(), 2 }, { midiClock(), 3 }, { midiClock(), 4 }, { midiClock(), 5 } });
    EXPECT_EQ (3, arpClock().getMidiClockCounter());
    EXPECT_FALSE (arpClock().isStepTriggerPending());
}

//==============================================================================
TEST_F (QelCoreTest, StopAndAllNotesOffOnAnyChannelCloseEveryGateAndResetTheArpeggiator)
{
    // A MIDI stop, all-notes-off on channel 1, all-sound-off on channel 10, and all-notes-off with
    // value 127 on channel 16. Any channel and any controller value count.
    const TimedMessage cases[] = { { juce::MidiMessage::midiStop(), 5 },
                                   { cc (1, 123, 0), 5 },
                                   { cc (10, 120, 0), 5 },
                                   { cc (16, 123, 127), 5 } };

    for (const bool arpOn : { false, true })
    {
        set (ParameterIds::arpenabled, arpOn ? 1.0f : 0.0f);
        run ({}); // an idle arpeggiator steps as soon as a key goes down

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.message.getDescription() + (arpOn ? " arp" : ""));
            // Three keys on channel 2 at sample 0.
            const auto played = run ({ { noteOn (2, 60, 100), 0 }, { noteOn (2, 64, 100), 0 }, { noteOn (2, 67, 100), 0 } });
            ASSERT_GT (openGates(), 0);
            ASSERT_EQ (3, arp().getNoteCount());
            ASSERT_EQ (arpOn ? 1u : 0u, noteOnSamples (played).size()); // the first step sounds at once

            // Each reset message is alone at sample 5, in a block of its own.
            const auto out = run ({ c });
            EXPECT_EQ (0, openGates());
            EXPECT_EQ (0, arp().getNoteCount());
            // The pattern is emptied too, not just the held notes.
            EXPECT_EQ (0, arp().getPatternLength());

            for (int i = 0; i < voicesPerSet; ++i)
            {
                EXPECT_FALSE (arp().getVoice (i).gate);
                // Each arpeggiator voice's envelope is back at level 0, not just released.
                EXPECT_EQ (0.0, arp().getVoice (i).adsr.level);
            }

            // The arpeggiator's sounding note ends at the MIDI output too.
            if (arpOn)
            {
                const auto events = eventsOf (out);
                ASSERT_EQ (1u, events.size());
                EXPECT_EQ (5, events[0].sample);
                EXPECT_TRUE (juce::MidiMessage (events[0].status, events[0].note, events[0].velocity).isNoteOff());
            }
            else
            {
                EXPECT_TRUE (out.isEmpty());
            }
        }
    }
}

//==============================================================================
TEST_F (QelCoreTest, Channel16NotesTriggerArpeggiatorStepsWhenAllThreeSwitchesAreOn)
{
    switchArpToExternalTrigger();

    // The held key waits for a trigger.
    auto out = run ({ { noteOn (1, 60, 100), 0 } });
    EXPECT_TRUE (out.isEmpty());

    // The trigger note at sample 10 steps the arpeggiator, which sends the held key 60 as a
    // note-on (0x90, channel 1) at the trigger's velocity of 64.
    out = run ({ { noteOn (16, 72, 64), 10 } });
    EXPECT_EQ (1, arp().getNoteCount()); // the trigger note is not played
    EXPECT_EQ (nullptr, gatedVoiceWithNote (72));
    EXPECT_EQ ((std::vector<OutEvent> { { 10, 0x90, 60, 64 } }), eventsOf (out));
    // The sounding arpeggiator voice also carries 64/127.
    EXPECT_FLOAT_EQ (0.503937f, arp().getVoice (arp().getCurrentVoice()).velocity);

    // Its note-off is ignored, even for a key that is held elsewhere; the
    // next trigger plays at its own velocity.
    out = run ({ { noteOff (16, 60), 5 }, { noteOn (16, 72, 127), 20 } });
    EXPECT_EQ (1, arp().getNoteCount());
    // At sample 20 the sounding note ends and starts again at velocity 127, both at the trigger's
    // sample.
    EXPECT_EQ ((std::vector<OutEvent> { { 20, 0x80, 60, 127 }, { 20, 0x90, 60, 127 } }), eventsOf (out));
}

TEST_F (QelCoreTest, Channel16PlaysLikeAnyChannelWhenOneOfTheThreeSwitchesIsOff)
{
    for (const auto* id : { &ParameterIds::miditriggerarp16sync, &ParameterIds::arpenabled, &ParameterIds::arpsyncenabled })
    {
        SCOPED_TRACE (*id);
        switchArpToExternalTrigger();
        // Each case switches exactly one of the three switches back off.
        set (*id, 0.0f);

        run ({ { noteOn (1, 60, 100), 0 }, { noteOn (16, 72, 64), 10 } });
        // With a switch off, the channel-16 note is an ordinary key: it joins the arpeggiator's
        // notes and opens its own gate.
        EXPECT_EQ (2, arp().getNoteCount());
        ASSERT_NE (nullptr, gatedVoiceWithNote (72));
        EXPECT_FLOAT_EQ (0.503937f, gatedVoiceWithNote (72)->velocity);

        // Its note-off now releases it like any other key.
        run ({ { noteOff (16, 72), 3 } });
        EXPECT_EQ (1, arp().getNoteCount());
        EXPECT_EQ (nullptr, gatedVoiceWithNote (72));

        // All-notes-off clears the processor for the next case.
        run ({ { cc (1, 123, 0), 0 } });
    }
}

//==============================================================================
TEST_F (QelCoreTest, SustainPedalLatchesTheArpeggiatorUnlessVoiceHoldKeepsIt)
{
    set (ParameterIds::arpenabled, 1.0f);

    // The pedal goes down (value 64) between the key's note-on and note-off, on another channel,
    // and latches the released key.
    run ({ { noteOn (1, 60, 100), 0 }, { cc (4, 64, 64), 1 }, { noteOff (1, 60), 2 } });
    EXPECT_TRUE (arp().isHolding());
    EXPECT_EQ (1, arp().getPatternLength()); // the released key keeps playing

    // Value 63 counts as pedal up and drops the latched pattern.
    run ({ { cc (4, 64, 63), 0 } });
    EXPECT_FALSE (arp().isHolding());
    EXPECT_EQ (0, arp().getPatternLength());

    // With voicehold on, the pedal's release at value 0 no longer ends the hold.
    set (ParameterIds::voicehold, 1.0f);
    run ({ { cc (9, 64, 127), 0 } });
    EXPECT_TRUE (arp().isHolding());
    run ({ { cc (9, 64, 0), 0 } });
    EXPECT_TRUE (arp().isHolding());
}

TEST_F (QelCoreTest, SustainPedalHoldsTheVoicesWhileTheArpeggiatorIsOff)
{
    const auto sustainedVoices = [this]
    {
        int count = 0;
        for (int i = 0; i < voicesPerSet; ++i)
            count += voices().getVoice (i).sustained ? 1 : 0;
        return count;
    };

    // With the arpeggiator off, the pedal marks every voice as sustained rather than latching the
    // arpeggiator.
    run ({ { noteOn (1, 60, 100), 0 }, { cc (7, 64, 64), 1 }, { noteOff (1, 60), 2 } });
    EXPECT_TRUE (voices().isSustainPedalDown());
    EXPECT_EQ (voicesPerSet, sustainedVoices());
    EXPECT_FALSE (arp().isHolding());

    // Value 63 on yet another channel lifts the pedal and clears each sustained flag.
    run ({ { cc (2, 64, 63), 0 } });
    EXPECT_FALSE (voices().isSustainPedalDown());
    EXPECT_EQ (0, sustainedVoices());
}

//==============================================================================
TEST_F (QelCoreTest, MidiLearnBindsTheControllerToTheParameterChangedLast)
{
    set (ParameterIds::midilearn, 1.0f);
    set (ParameterIds::filtercutoff, 0.3f);

    // Bound at once, and in the same message it already drives the parameter.
    run ({ { cc (1, 22, 127), 0 } });
    EXPECT_EQ (ParameterIndex::filtercutoff, controllerEntry (22));
    // The learning controller's own value 127 already sets the parameter to 1.0 in the same
    // message.
    EXPECT_FLOAT_EQ (1.0f, value (ParameterIds::filtercutoff));

    // The parameter keeps exactly one controller.
    run ({ { cc (1, 23, 0), 0 } });
    EXPECT_EQ (ParameterIndex::filtercutoff, controllerEntry (23));
    EXPECT_EQ (0, controllerEntry (22));
    // Controller 23 takes cutoff over, 22 loses it, and value 0 sets cutoff to 0.0.
    EXPECT_FLOAT_EQ (0.0f, value (ParameterIds::filtercutoff));

    // A controller is taken from the parameter it drove before.
    set (ParameterIds::filterresonance, 0.5f);
    run ({ { cc (1, 23, 127), 0 } });
    EXPECT_EQ (ParameterIndex::filterresonance, controllerEntry (23));
    // Cutoff keeps its 0.0; only resonance moves to 127/127.
    EXPECT_FLOAT_EQ (0.0f, value (ParameterIds::filtercutoff));
    EXPECT_FLOAT_EQ (1.0f, value (ParameterIds::filterresonance));
}

TEST_F (QelCoreTest, AControllerRightAfterLearnIsSwitchedOnBindsToMidiLearnItself)
{
    set (ParameterIds::midilearn, 1.0f);

    // No parameter has been changed since learn went on, so controller 21 binds to midilearn
    // itself.
    run ({ { cc (1, 21, 30), 0 } });
    EXPECT_EQ (ParameterIndex::midilearn, controllerEntry (21));
    // Its value of 30 sets midilearn to 30/127, and the engine's learning flag goes off.
    EXPECT_FLOAT_EQ (30.0f / 127.0f, value (ParameterIds::midilearn));
    EXPECT_FALSE (params().midiLearn);

    // Learning is off now.
    set (ParameterIds::filtercutoff, 0.3f);
    run ({ { cc (1, 25, 100), 0 } });
    // Controller 25 stays unbound, and cutoff keeps the value set by hand.
    EXPECT_EQ (0, controllerEntry (25));
    EXPECT_FLOAT_EQ (0.3f, value (ParameterIds::filtercutoff));
}

TEST_F (QelCoreTest, LearningTheModulationParameterUnbindsTheController)
{
    set (ParameterIds::midilearn, 1.0f);
    set (ParameterIds::filtercutoff, 0.3f);
    run ({ { cc (1, 24, 64), 0 } });
    ASSERT_EQ (ParameterIndex::filtercutoff, controllerEntry (24));

    set (ParameterIds::modulation, 0.5f);
    run ({ { cc (1, 24, 127), 0 } });
    EXPECT_EQ (0, controllerEntry (24));
    // Cutoff keeps 64/127 from the first message.
    EXPECT_FLOAT_EQ (64.0f / 127.0f, value (ParameterIds::filtercutoff));
    // Modulation keeps its own 0.5, because the unbound controller's 127 reaches no parameter.
    EXPECT_FLOAT_EQ (0.5f, value (ParameterIds::modulation));
}

TEST_F (QelCoreTest, ABoundControllerSetsItsParameterAndTheHostSeesIt)
{
    struct Recorder final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override
        {
            changes.push_back ({ index, newValue });
        }

        // Other notifications are of no interest, so this override is empty.
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        std::vector<std::pair<int, float>> changes;
    };

    set (ParameterIds::filtercutoff, 0.2f);
    // The map is cleared so only the two entries written below exist.
    core->clearMidiMap();
    store().controllerMap[20] = ParameterIndex::filtercutoff;
    store().controllerMap[30] = 200; // names no parameter

    Recorder host;
    core->addListener (&host);
    // Controller 30 points at 200, an index with no parameter, and is passed over. Controller 20
    // at 127 sets the cutoff.
    run ({ { cc (5, 30, 10), 0 }, { cc (5, 20, 127), 7 } });
    core->removeListener (&host);

    // The host is told exactly once, with the new normalised value.
    EXPECT_EQ ((std::vector<std::pair<int, float>> { { ParameterIndex::filtercutoff, 1.0f } }), host.changes);
    EXPECT_EQ (1.0f, value (ParameterIds::filtercutoff));
    EXPECT_EQ (1.0f, params().cutoff); // the engine heard it
}

//==============================================================================
TEST_F (QelCoreTest, MidiOutputCarriesOnlyTheArpeggiatorsNotesOfTheBlockWhileEnabled)
{
    // Two instances with the same input; one has its MIDI output switched
    // off for blocks 10..19. Incoming notes are on channel 2, the
    // arpeggiator's on channel 1.
    auto twin = makeCore();
    for (auto* c : { core.get(), twin.get() })
    {
        // Both instances run the arpeggiator at raw rate 1.0 with the same settings.
        c->getParameterStore().parametersById[ParameterIds::arpenabled]->setValueNotifyingHost (1.0f);
        c->getParameterStore().parametersById[ParameterIds::arprate]->setValueNotifyingHost (1.0f);
    }

    constexpr int block = 512;
    int notesWhileOff = 0, notesAfter = 0;

    for (int b = 0; b < 40; ++b)
    {
        SCOPED_TRACE (b);
        if (b == 10)
            core->getSettings()->setMidiOutputDisabled (true);
        if (b == 20)
            core->getSettings()->setMidiOutputDisabled (false);

        // Input comes only in block 0: two keys on channel 2 at sample 3.
        const auto input = b == 0 ? midiOf ({ { noteOn (2, 60, 100), 3 }, { noteOn (2, 67, 100), 3 } }) : juce::MidiBuffer();
        auto midi = input;
        auto twinMidi = input;
        process (*core, midi, block);
        process (*twin, twinMidi, block);

        // The twin's output is the arpeggiator's alone: every event is on channel 1, and none lies
        // at or past the block end.
        for (const auto metadata : twinMidi)
            EXPECT_EQ (1, metadata.getMessage().getChannel());
        for (const auto& e : eventsOf (twinMidi))
            EXPECT_LT (e.sample, block);

        // While output is off, the processor's MIDI buffer is empty even though the twin's
        // arpeggiator keeps playing.
        if (b >= 10 && b < 20)
        {
            EXPECT_TRUE (midi.isEmpty());
            notesWhileOff += (int) twinMidi.getNumEvents();
        }
        else
        {
            // Outside that span the two outputs match event for event, so switching the output off
            // did not stop the arpeggiator's own progress.
            EXPECT_EQ (eventsOf (twinMidi), eventsOf (midi));
            notesAfter += b >= 20 ? (int) twinMidi.getNumEvents() : 0;
        }
    }

    EXPECT_GT (notesWhileOff, 0);
    EXPECT_GT (notesAfter, 0);
}

TEST_F (QelCoreTest, EventsAtOrBeyondTheBlockLengthAreNeverHandled)
{
    // Only the event at sample 63 lies inside the 64-sample block. Those at 64 and 104 are
    // dropped.
    auto out = run ({ { noteOn (1, 60, 100), blockSize - 1 }, { noteOn (1, 62, 100), blockSize }, { noteOn (1, 64, 100), blockSize + 40 } });
    EXPECT_TRUE (out.isEmpty());
    // The next empty block does not pick the dropped events up.
    run ({});

    EXPECT_EQ (1, arp().getNoteCount());
    EXPECT_NE (nullptr, gatedVoiceWithNote (60));
    EXPECT_EQ (1, openGates());
}

TEST_F (QelCoreTest, OnlyAStereoOutputRenders)
{
    // A layout the engine cannot play is refused, and stereo stays (the
    // refused ones come first). The input may be left out: it is never
    // read.
    struct Layout
    {
        int ins;
        int outs;
        bool taken;
    };
    // The refused layouts come first, while the current layout is still stereo in and out. A
    // refused layout leaves the input count at 2, and an accepted one takes its own count.
    const Layout layouts[] = {
        { 2, 1, false },
        { 2, 8, false },
        { 2, 0, false },
        { 1, 2, false },
        { 0, 2, true },
        { 2, 2, true },
    };
    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (juce::String (layout.ins) + " in " + juce::String (layout.outs) + " out");
        core->setPlayConfigDetails (layout.ins, layout.outs, sampleRate, blockSize);
        EXPECT_EQ (layout.taken ? layout.ins : 2, core->getTotalNumInputChannels());
        EXPECT_EQ (2, core->getTotalNumOutputChannels());
    }

    // A host that passes fewer channels than it declared gets its channel
    // back as it was, and the block's MIDI input is dropped.
    juce::AudioBuffer<float> buffer (1, blockSize);
    // One channel filled with 0.5, while the processor has two declared.
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.5f, blockSize);
    auto midi = midiOf ({ { noteOn (1, 60, 100), 0 } });
    core->processBlock (buffer, midi);

    // The MIDI input is cleared, the arpeggiator gets no note, and the lone channel keeps every
    // 0.5 unchanged.
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_EQ (0, arp().getNoteCount());
    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (0.5f, buffer.getSample (0, i)) << i;

    // A normal block afterwards finds no gate open, so the dropped note-on was not kept for later.
    run ({});
    EXPECT_EQ (0, openGates());
}

//==============================================================================
TEST_F (QelCoreTest, ASyncSourceSwitchedOnInTheAudioCallbackSwitchesTheOthersOffOnTheMessageThread)
{
    struct HostView final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            if (index == ParameterIndex::miditriggerarp16sync)
                events.push_back ({ "value", value, juce::MessageManager::existsAndIsCurrentThread() });
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            if (index == ParameterIndex::miditriggerarp16sync)
                events.push_back ({ "begin", 0.0f, juce::MessageManager::existsAndIsCurrentThread() });
        }

        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
        {
            if (index == ParameterIndex::miditriggerarp16sync)
                events.push_back ({ "end", 0.0f, juce::MessageManager::existsAndIsCurrentThread() });
        }

        struct Event
        {
            std::string what;
            float value;
            bool onMessageThread;
        };

        std::vector<Event> events;
    } host;

    // The channel-16 trigger is on, and the message thread runs for a while so that notifications
    // from this edit come before the listener is attached.
    set (ParameterIds::miditriggerarp16sync, 1.0f);
    test::runMessageThreadFor (100);
    core->addListener (&host);

    // The host's automation switches clock sync on inside its audio callback.
    std::thread callback ([this]
                          {
        // On this thread the clock-sync edit and a block both happen off the message thread.
        set (ParameterIds::midiclocksync, 1.0f);
        run ({}); });
    callback.join();

    // The engine follows at once; the trigger's parameter stays on until the
    // message thread switches it off, as an edit of its own.
    EXPECT_TRUE (params().midiClockSync);
    // In the engine, clock sync and the channel-16 trigger exclude each other, and the engine
    // applies this as soon as the block runs.
    EXPECT_FALSE (params().midiTriggerArp16);
    EXPECT_EQ (1.0f, value (ParameterIds::miditriggerarp16sync));
    EXPECT_TRUE (host.events.empty());

    // Waits until the message thread has sent the begin, value and end notifications.
    EXPECT_TRUE (test::runMessagesUntil ([&]
                                         { return host.events.size() >= 3; }));
    EXPECT_EQ (0.0f, value (ParameterIds::miditriggerarp16sync));
    EXPECT_EQ (1.0f, value (ParameterIds::midiclocksync));
    EXPECT_TRUE (params().midiClockSync);

    // The trigger is switched off as one complete gesture, and each notification comes on the
    // message thread.
    ASSERT_EQ (3u, host.events.size());
    EXPECT_EQ ("begin", host.events[0].what);
    EXPECT_EQ ("value", host.events[1].what);
    EXPECT_EQ (0.0f, host.events[1].value);
    EXPECT_EQ ("end", host.events[2].what);
    for (const auto& e : host.events)
        EXPECT_TRUE (e.onMessageThread) << e.what;

    core->removeListener (&host);
}

//==============================================================================
TEST_F (QelCoreTest, FrameworkOverrides)
{
    EXPECT_EQ (str ("QEL-HARLUNE-V2"), core->getName());
    EXPECT_EQ (0.0, core->getTailLengthSeconds());
    EXPECT_TRUE (core->acceptsMidi());
    EXPECT_TRUE (core->producesMidi());

    // One program only: setCurrentProgram(4) is ignored, and getProgramName returns "default" for
    // any index, including 5 and -1.
    EXPECT_EQ (1, core->getNumPrograms());
    EXPECT_EQ (0, core->getCurrentProgram());
    core->setCurrentProgram (4);
    EXPECT_EQ (0, core->getCurrentProgram());
    for (const int index : { 0, 5, -1 })
        EXPECT_EQ (str ("default"), core->getProgramName (index));

    // changeProgramName renames the current program whatever index it is given.
    core->changeProgramName (3, "Glass Pad");
    EXPECT_EQ (str ("Glass Pad"), core->getCurrentProgramName());

    // Stereo each way and both on from the start, as hosts and saved
    // projects know the buses (the framework's default leaves them off).
    ASSERT_EQ (1, core->getBusCount (true));
    ASSERT_EQ (1, core->getBusCount (false));
    for (const auto* bus : { core->getBus (true, 0), core->getBus (false, 0) })
    {
        EXPECT_EQ (str (bus->isInput() ? "Input" : "Output"), bus->getName());
        EXPECT_EQ (juce::AudioChannelSet::stereo(), bus->getDefaultLayout());
        EXPECT_EQ (juce::AudioChannelSet::stereo(), bus->getCurrentLayout());
        EXPECT_TRUE (bus->isEnabledByDefault());
    }

    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    EXPECT_EQ (str ("1"), core->getInputChannelName (0));
    EXPECT_EQ (str ("2"), core->getOutputChannelName (1));
    EXPECT_EQ (str ("12"), core->getOutputChannelName (11));
    EXPECT_TRUE (core->isInputChannelStereoPair (7));
    EXPECT_TRUE (core->isOutputChannelStereoPair (7));
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    const auto id = [] (const char* text)
    {
        // Packs four characters into an int32, the first in the top byte.
        return (juce::int32) (((juce::uint32) text[0] << 24) | ((juce::uint32) text[1] << 16)
                              | ((juce::uint32) text[2] << 8) | (juce::uint32) text[3]);
    };
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    // The ID depends only on the final flag: mono and stereo layouts give the same ID.
    EXPECT_EQ (id ("jcaa"), core->getAAXPluginIDForMainBusConfig (stereo, stereo, false));
    EXPECT_EQ (id ("jcaa"), core->getAAXPluginIDForMainBusConfig (mono, mono, false));
    EXPECT_EQ (id ("jyaa"), core->getAAXPluginIDForMainBusConfig (stereo, stereo, true));
    EXPECT_EQ (id ("jyaa"), core->getAAXPluginIDForMainBusConfig (mono, stereo, true));
}

//==============================================================================
namespace
{
struct FakePlayHead final : juce::AudioPlayHead
{
    // Returns whatever position the test last set. An empty Optional stands for a play head with
    // no position.
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    juce::Optional<PositionInfo> position;
};

juce::AudioPlayHead::PositionInfo hostAt (juce::Optional<double> bpm, bool playing = false)
{
    juce::AudioPlayHead::PositionInfo info;
    // The tempo is an Optional so that "no tempo" can be reported.
    info.setBpm (bpm);
    info.setIsPlaying (playing);
    return info;
}

struct QelCoreTempoTest : QelCoreTest
{
    void SetUp() override
    {
        QelCoreTest::SetUp();
        set (ParameterIds::arpsyncenabled, 1.0f);
        set (ParameterIds::arprate, 1.0f / 3.0f); // a sixteenth note per step
        core->setPlayHead (&head);
        // LFO rate at the engine's starting 120 BPM, recorded for lfoRateAt.
        lfoRateAt120 = engine().getLfo().getRateHz();
    }

    // The LFO rate scales with tempo: at 90 BPM it is 0.75 times its rate at 120.
    double lfoRateAt (double bpm) const { return lfoRateAt120 * bpm / 120.0; }

    FakePlayHead head;
    double lfoRateAt120 = 0.0;
};
}

TEST_F (QelCoreTempoTest, OutsideHostSyncTheTempoReachesTheEngineWhenItChanges)
{
    // Host sync is off and the host is stopped, yet the changed tempo reaches parameters, clock
    // and LFO.
    head.position = hostAt (100.0);
    run ({});
    EXPECT_EQ (100.0f, params().bpm);
    EXPECT_EQ (100.0, arpClock().getBpm());
    EXPECT_NEAR (lfoRateAt (100.0), engine().getLfo().getRateHz(), 1.0e-9);

    // The same tempo again is not handed over.
    params().bpm = 77.0f;
    // Tempo 100 was already handed over, so the 77 written into the parameters survives.
    run ({});
    EXPECT_EQ (77.0f, params().bpm);

    head.position = hostAt (90.0, true); // playing, but host sync is off
    run ({});
    EXPECT_EQ (90.0f, params().bpm);
    EXPECT_EQ (90.0, arpClock().getBpm());
    EXPECT_NEAR (lfoRateAt (90.0), engine().getLfo().getRateHz(), 1.0e-9);
}

TEST_F (QelCoreTempoTest, WithHostSyncWhileTheHostPlaysTheEngineTakesTheWholePosition)
{
    head.position = hostAt (100.0);
    run ({});

    set (ParameterIds::hostsync, 1.0f);
    auto playing = hostAt (140.0, true);
    playing.setPpqPosition (2.3);
    playing.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    head.position = playing;
    run ({});

    EXPECT_EQ (140.0f, params().bpm);
    EXPECT_EQ (140.0, arpClock().getBpm());
    // The phase is the fraction of the current sixteenth: 2.3 quarters are 9.2 sixteenths, and 9.2
    // - 9 = 0.2.
    EXPECT_NEAR (0.2, arpClock().getPhase(), 1.0e-9); // 2.3 quarters = 9.2 sixteenths

    // A count-in before the song's start is a position too.
    playing.setPpqPosition (-1.7); // -6.8 sixteenths
    head.position = playing;
    run ({});
    // -6.8 sixteenths minus floor(-6.8) = -6.8 + 7 = 0.2, the same phase.
    EXPECT_NEAR (0.2, arpClock().getPhase(), 1.0e-9);
    EXPECT_NEAR (lfoRateAt (140.0), engine().getLfo().getRateHz(), 1.0e-9);

    // Host sync did not count as a tempo handed over: once the host stops,
    // 140 differs from the last tempo handed over (100) and goes through.
    params().bpm = 77.0f;
    head.position = hostAt (140.0, false);
    run ({});
    EXPECT_EQ (140.0f, params().bpm);
}

TEST_F (QelCoreTempoTest, WithoutAUsableTempoNothingChanges)
{
    struct Case
    {
        const char* name;
        bool attached;
        juce::Optional<juce::AudioPlayHead::PositionInfo> position;
    };
    // Every case is a missing tempo, a tempo that is not a finite positive number, or one far
    // outside the range a host offers. In each the processor keeps its current state.
    const Case cases[] = {
        { "no play head", false, hostAt (100.0) },
        { "no position", true, juce::nullopt },
        { "no tempo", true, hostAt (juce::nullopt) },
        { "tempo 0", true, hostAt (0.0) },
        { "negative tempo", true, hostAt (-90.0, true) },
        { "infinite tempo", true, hostAt (std::numeric_limits<double>::infinity()) },
        { "tempo no number", true, hostAt (std::numeric_limits<double>::quiet_NaN()) },
        { "tempo past every host's", true, hostAt (1.0e300) },
        { "tempo below every host's", true, hostAt (1.0e-300) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        core->setPlayHead (c.attached ? &head : nullptr);
        head.position = c.position;
        // The 77 is written into the parameters, so any hand-over would show as a change away from
        // it.
        params().bpm = 77.0f;

        run ({});
        EXPECT_EQ (77.0f, params().bpm);
        // The clock and the LFO stay at the engine's starting 120.
        EXPECT_EQ (120.0, arpClock().getBpm());
        EXPECT_NEAR (lfoRateAt120, engine().getLfo().getRateHz(), 1.0e-9);
    }

    // So the first usable tempo still goes through, even the engine's own.
    core->setPlayHead (&head);
    head.position = hostAt (120.0);
    run ({});
    // bpm held 77 from the loop, so reading 120 proves a hand-over took place.
    EXPECT_EQ (120.0f, params().bpm);
}

namespace
{
/** The arpeggiator at its fastest division, following the host with two
    notes held. */
struct QelCoreHostSyncFloodTest : QelCoreTempoTest
{
    void SetUp() override
    {
        QelCoreTempoTest::SetUp();
        set (ParameterIds::arpenabled, 1.0f);
        set (ParameterIds::hostsync, 1.0f);
        // Raw rate 1.0 is the fastest division, so it gives the largest number of MIDI events.
        set (ParameterIds::arprate, 1.0f);
        run ({ { juce::MidiMessage::noteOn (1, 60, 1.0f), 0 }, { juce::MidiMessage::noteOn (1, 64, 1.0f), 0 } });
    }

    /** The MIDI out events of a second in which the host plays in 4/4 and
        reports bpm, its position moving on block by block at that tempo
        (at 120 BPM where bpm is no tempo), each position first passed
        through report. */
    size_t eventsInASecond (double bpm, const std::function<void (juce::AudioPlayHead::PositionInfo&)>& report = {})
    {
        // 64 / 48000 × 120 / 60 = 0.00267 quarters per block at 120 BPM. A tempo outside 1..1000
        // moves the position at 120, so the song still advances steadily.
        const double quartersPerBlock = blockSize / sampleRate * (bpm >= 1.0 && bpm <= 1000.0 ? bpm : 120.0) / 60.0;
        size_t count = 0;
        // (int) 48000 / 64 = 750 blocks, one second.
        for (int block = 0; block < (int) sampleRate / blockSize; ++block)
        {
            auto position = hostAt (bpm, true);
            position.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
            // ppq is a member, so each call continues the song where the previous call left it.
            position.setPpqPosition (ppq);
            // report can overwrite the position or the time signature just before the play head
            // hands it out.
            if (report)
                report (position);
            head.position = position;
            ppq += quartersPerBlock;
            count += eventsOf (run ({})).size();
        }
        return count;
    }

    double ppq = 0.0;
};
}

TEST_F (QelCoreHostSyncFloodTest, AReportedTempoNoHostOffersFloodsNoMidiOut)
{
    // What the fastest tempo a host offers gives: a step on every 64th note.
    const auto fastest = eventsInASecond (999.0);
    // The count at 999 BPM is the upper bound for every later case.
    EXPECT_GT (fastest, 0u);

    for (const double bpm : { 0.0, -120.0, 1.0e-300, 1.0e300, std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() })
    {
        SCOPED_TRACE (bpm);
        // A second at 120 before each case brings the engine back to a normal tempo.
        eventsInASecond (120.0); // the tempo the engine holds meanwhile
        EXPECT_LE (eventsInASecond (bpm), fastest);
    }
}

TEST_F (QelCoreHostSyncFloodTest, ASongPositionOrTimeSignatureNoHostGivesFloodsNoMidiOut)
{
    using Report = std::function<void (juce::AudioPlayHead::PositionInfo&)>;
    // at replaces the song position, and signed4 replaces the time signature, leaving the rest of
    // the report alone.
    const auto at = [] (double quarters) -> Report
    { return [quarters] (auto& position)
      { position.setPpqPosition (quarters); }; };
    const auto signed4 = [] (int numerator, int denominator) -> Report
    { return [=] (auto& position)
      { position.setTimeSignature (juce::AudioPlayHead::TimeSignature { numerator, denominator }); }; };

    const auto fastest = eventsInASecond (999.0);
    const auto steady = eventsInASecond (120.0);
    // A normal tempo produces output, so a count of zero in a case below is not a sign that things
    // were quiet by chance.
    EXPECT_GT (steady, 0u);

    const auto infinity = std::numeric_limits<double>::infinity();
    const std::pair<const char*, Report> cases[] = {
        { "position no number", at (std::numeric_limits<double>::quiet_NaN()) },
        { "position infinite", at (infinity) },
        { "position minus infinite", at (-infinity) },
        { "position 1e308", at (1.0e308) },
        { "position -1e308", at (-1.0e308) },
        { "position 1e300", at (1.0e300) },
        { "position 1e17", at (1.0e17) },
        { "numerator past every host's", signed4 (std::numeric_limits<int>::max(), 4) },
        { "denominator past every host's", signed4 (4, std::numeric_limits<int>::max()) },
        { "negative numerator", signed4 (-4, 4) },
    };

    for (const auto& [name, report] : cases)
    {
        SCOPED_TRACE (name);
        // Each odd report must give no more events than the fastest real tempo does.
        EXPECT_LE (eventsInASecond (120.0, report), fastest);
    }
}

//==============================================================================
namespace
{
void writePreset (const juce::File& file, float cutoff)
{
    file.getParentDirectory().createDirectory();
    // Each file sets only the cutoff and the name "stored name". The name is never used, because
    // the file name names the program.
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<qel curprogram=\"0\" version=\"1.1\">"
                                       "<programs><program programname=\"stored name\" filtercutoff=\""
                                       + juce::String (cutoff) + "\"/></programs></qel>\n"));
}
}

TEST_F (QelCoreTest, ProgramChangesLoadPresetsOnTheMessageThread)
{
    const juce::File folder (core->getPresetFolder());
    // The factory set is deleted, so the list holds exactly the three files written here.
    ASSERT_TRUE (folder.deleteRecursively());
    writePreset (folder.getChildFile ("Bass/Alpha.hrlprog"), 0.1f);
    writePreset (folder.getChildFile ("Bass/Beta.hrlprog"), 0.2f);
    writePreset (folder.getChildFile ("Pads/Gamma.hrlprog"), 0.3f);
    // In the listed order: Alpha, Beta, Gamma.
    const auto files = listPresetFiles (*core);
    ASSERT_EQ (3, files.size());

    core->getSettings()->setMidiProgramChangeDisabled (false);
    // Program 1 on channel 5 picks the second file. Any channel is read.
    run ({ { juce::MidiMessage::programChange (5, 1), 9 } });
    EXPECT_TRUE (core->getCurrentProgramPath().isEmpty()); // nothing loads on the audio thread

    // The load runs when the message thread handles its queue.
    test::dispatchPendingMessages();
    EXPECT_EQ (files[1].getFullPathName(), core->getCurrentProgramPath());
    EXPECT_EQ (str ("Beta"), core->getCurrentProgramName());
    EXPECT_FLOAT_EQ (0.2f, value (ParameterIds::filtercutoff));

    // Each message reads the number stored last.
    run ({ { juce::MidiMessage::programChange (1, 0), 0 }, { juce::MidiMessage::programChange (1, 2), 30 } });
    test::dispatchPendingMessages();
    // Two changes in one block leave number 2, the later one, so Gamma loads.
    EXPECT_EQ (files[2].getFullPathName(), core->getCurrentProgramPath());

    // Beyond the list, or with program changes switched off, nothing loads.
    run ({ { juce::MidiMessage::programChange (1, 3), 0 } });
    test::dispatchPendingMessages();
    // Number 3 lies past the three files, and the path stays at Gamma.
    EXPECT_EQ (files[2].getFullPathName(), core->getCurrentProgramPath());

    core->getSettings()->setMidiProgramChangeDisabled (true);
    run ({ { juce::MidiMessage::programChange (1, 0), 0 } });
    test::dispatchPendingMessages();
    EXPECT_EQ (files[2].getFullPathName(), core->getCurrentProgramPath());
    // With program changes disabled, the cutoff keeps Gamma's 0.3.
    EXPECT_FLOAT_EQ (0.3f, value (ParameterIds::filtercutoff));
}

//==============================================================================
namespace
{
struct QelCoreConstructionTest : ::testing::Test
{
    // This fixture builds no processor, so each test constructs its own after the wipe.
    void SetUp() override { test::wipeUserData(); }
    void TearDown() override { test::wipeUserData(); }

    static std::unique_ptr<juce::XmlElement> stateOf (QelCore& core)
    {
        juce::MemoryBlock state;
        // The state is read back through getStateInformation and getXmlFromBinary, the same round
        // trip a host save takes.
        core.getStateInformation (state);
        return juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    }

    static const juce::XmlElement* programOf (const juce::XmlElement& state)
    {
        const auto* programs = state.getChildByName ("programs");
        // The first program element, or nullptr when the state has no programs.
        return programs != nullptr ? programs->getChildElement (0) : nullptr;
    }
};
}

TEST_F (QelCoreConstructionTest, TheEngineStartsAt44100AndFollowsTheFirstBlock)
{
    QelCore core;
    // Until a block runs, the engine uses 44100 Hz.
    EXPECT_EQ (44100.0f, core.getEngine().getSampleRate());

    core.setRateAndBufferSizeDetails (48000.0, blockSize);
    juce::MidiBuffer midi;
    process (core, midi);
    EXPECT_EQ (48000.0f, core.getEngine().getSampleRate());
    // The first block hands the new rate to the arpeggiator's clock as well.
    EXPECT_EQ (48000.0f, core.getEngine().getArpeggiator().getClock().getSampleRate());
}

TEST_F (QelCoreConstructionTest, AFreshStateIsTheStartupProgramWithoutAPath)
{
    QelCore core;
    EXPECT_FALSE (core.keepMidiMapping);
    EXPECT_EQ (str ("Startup"), core.getCurrentProgramName());

    const auto state = stateOf (core);
    ASSERT_NE (nullptr, state);
    const auto* program = programOf (*state);
    ASSERT_NE (nullptr, program);
    EXPECT_EQ (str ("Startup"), program->getStringAttribute ("programname"));
    // The path attribute is written even when it is empty.
    EXPECT_TRUE (program->hasAttribute ("path"));
    EXPECT_EQ (str (""), program->getStringAttribute ("path"));
}

TEST_F (QelCoreConstructionTest, TheDefaultProgramLoadsWithItsMidiMapButLearningStaysOff)
{
    // An existing preset folder is not filled from the factory bank.
    const auto folder = test::settingsFolder().getChildFile ("QEL-Harlune/presets");
    folder.getChildFile ("Init").createDirectory();
    // The file sets cutoff 0.25, turns midilearn on, and binds controller 20 to parameter 11.
    ASSERT_TRUE (folder.getChildFile ("Init/default.hrlprog")
                     .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<qel curprogram=\"0\" version=\"1.1\"><programs>"
                                       "<program programname=\"Something\" filtercutoff=\"0.25\" midilearn=\"1.0\"/>"
                                       "</programs><midimap><map param=\"11\" controllernumber=\"20\"/></midimap></qel>\n"));

    QelCore core;
    auto& store = core.getParameterStore();
    EXPECT_FLOAT_EQ (0.25f, store.getParameterValue (ParameterIds::filtercutoff));
    // midilearn from the file is dropped, in both the parameter and the engine flag.
    EXPECT_EQ (0.0f, store.getParameterValue (ParameterIds::midilearn));
    EXPECT_FALSE (core.getSynthParams()->midiLearn);
    // The map entry is taken from the file: controller 20 drives the index that the file calls 11.
    EXPECT_EQ (ParameterIndex::filterresonance, store.controllerMap[20].load());

    EXPECT_EQ (str ("default"), core.getCurrentProgramName());
    EXPECT_EQ (str (""), core.getCurrentProgramPath());
    const auto state = stateOf (core);
    ASSERT_NE (nullptr, state);
    ASSERT_NE (nullptr, programOf (*state));
    EXPECT_EQ (str ("default"), programOf (*state)->getStringAttribute ("programname"));
    EXPECT_EQ (str (""), programOf (*state)->getStringAttribute ("path"));

    // The bound controller works from the first block on.
    core.setRateAndBufferSizeDetails (sampleRate, blockSize);
    auto midi = midiOf ({ { cc (1, 20, 127), 0 } });
    process (core, midi);
    // Value 127 on controller 20 sets resonance to 1.0 in the first block.
    EXPECT_EQ (1.0f, store.getParameterValue (ParameterIds::filterresonance));
}

TEST_F (QelCoreTest, RestsBetweenEventsRenderAsTheReferencePathBitForBit)
{
    // The same blocks through the cheap way at rest and through the
    // reference path: notes and controllers inside blocks, long rests with
    // the chorus on, the arpeggiator with its MIDI output. Audio and MIDI
    // output must match exactly, the MIDI output's positions included.
    auto reference = makeCore();
    // Only this instance uses the reference rendering path. Every parameter below is set the same
    // on both.
    reference->getSynthParams()->referenceRendering = true;

    for (auto* c : { core.get(), reference.get() })
    {
        auto& parameters = c->getParameterStore().parametersById;
        parameters[ParameterIds::chorus1enable]->setValueNotifyingHost (1.0f);
        parameters[ParameterIds::chorus2enable]->setValueNotifyingHost (1.0f);
        parameters[ParameterIds::dcolfovalue]->setValueNotifyingHost (0.3f);
        parameters[ParameterIds::adsrrelease]->setValueNotifyingHost (0.1f);
        parameters[ParameterIds::arprate]->setValueNotifyingHost (0.8f);
    }

    constexpr int block = 512;
    // Converts seconds to an absolute sample: at (0.1) is 4800.
    const auto at = [] (double seconds)
    { return (int) (seconds * sampleRate); };
    // Event times are absolute samples. 4807 falls in the block starting at 4608, at offset 199,
    // and at (0.5) + 511 = 24511 falls at offset 447 of the block starting at 24064.
    const std::vector<TimedMessage> events = {
        { noteOn (1, 60, 100), at (0.1) + 7 },
        { noteOn (1, 64, 90), at (0.1) + 300 },
        { noteOff (1, 60), at (0.5) + 1 },
        { noteOff (1, 64), at (0.5) + 511 },
        { cc (1, 1, 64), at (5.0) + 100 },
        { noteOn (1, 67, 80), at (6.0) + 200 },
        { noteOff (1, 67), at (6.2) + 33 },
        { cc (1, 64, 127), at (7.0) + 5 },
        { cc (1, 64, 0), at (8.0) + 400 },
        { noteOn (1, 48, 110), at (13.0) + 17 },
        { noteOff (1, 48), at (13.5) + 250 },
    };

    size_t next = 0;
    int notesOut = 0;

    // 20 s is 960000 samples, or 1875 blocks of 512.
    for (int start = 0; start < at (20.0); start += block)
    {
        SCOPED_TRACE (start);

        // at (9.0) = 432000, and integer division rounds it down to the start of its block,
        // 431616. The arpeggiator therefore goes on at the same block in both instances.
        if (start == at (9.0) / block * block)
            for (auto* c : { core.get(), reference.get() })
                c->getParameterStore().parametersById[ParameterIds::arpenabled]->setValueNotifyingHost (1.0f);

        juce::MidiBuffer midi;
        // Every event whose absolute sample lies in this block goes in at its offset from the
        // block's start.
        for (; next < events.size() && events[next].sample < start + block; ++next)
            midi.addEvent (events[next].message, events[next].sample - start);
        auto referenceMidi = midi;

        const auto out = process (*core, midi, block);
        const auto expected = process (*reference, referenceMidi, block);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < block; ++i)
                ASSERT_TRUE (sameBits (expected.getSample (channel, i), out.getSample (channel, i)))
                    << "channel " << channel << " sample " << start + i;

        // The MIDI output must match too, positions included.
        EXPECT_EQ (eventsOf (referenceMidi), eventsOf (midi));
        notesOut += (int) midi.getNumEvents();
    }

    EXPECT_TRUE (engine().isChorusSteady()) << "the last rest should end with the chorus running alone";
    // The arpeggiator produced output, so the MIDI comparison was not made on empty buffers.
    EXPECT_GT (notesOut, 0);
}

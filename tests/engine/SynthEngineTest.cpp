/*
 * Tests of the engine's parameter mapping, sync-source exclusion, construction, sample-rate
 * handling, host transport and rendering, nearly all driven through an EngineRig. The pattern
 * throughout is to set a parameter by id, render a few samples, then read state back from the
 * engine, its voice manager, arpeggiator, clock, LFO or chorus. HostListener records what the host
 * is told so that switchOffOtherSyncSources can be checked both in the engine's fields and in the
 * stored parameters. Engine state is read under rig.lock wherever rendering could race with it.
 */
#include "engine/SynthEngine.h"

#include "harness/EngineRig.h"
#include "support/EngineSnapshot.h"
#include "support/ExpectedParameters.h"
#include "support/JuceGTest.h"

#include <cmath>
#include <functional>
#include <limits>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace harlune;
using harlune::test::EngineRig;
using harlune::test::snapshot;
using harlune::test::str;

namespace
{
// Scans every slot up to voicesPerSet, not just the current voice count, so a voice left gated
// beyond a reduced count still makes this true.
bool anyGate (VoiceManager& manager)
{
    for (int i = 0; i < voicesPerSet; ++i)
        if (manager.getVoice (i).gate)
            return true;
    return false;
}

// The arpeggiator has its own voice set, so a gate here is independent of the voice manager's.
bool anyGate (Arpeggiator& arp)
{
    for (int i = 0; i < voicesPerSet; ++i)
        if (arp.getVoice (i).gate)
            return true;
    return false;
}

// Copies the pattern in step order so that whole patterns compare with one EXPECT_EQ; an empty
// pattern gives an empty vector.
std::vector<int> pattern (const Arpeggiator& arp)
{
    std::vector<int> entries;
    for (int i = 0; i < arp.getPatternLength(); ++i)
        entries.push_back (arp.getPatternEntry (i));
    return entries;
}

/** What the host hears of parameter changes. */
struct HostListener : juce::AudioProcessorListener
{
    // Appends every change in arrival order; lastValue relies on that order.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changes.emplace_back (index, value);
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    // Begin is stored as true and end as false, so a whole sequence of gestures compares as one
    // vector of pairs.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        gestures.emplace_back (index, true);
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        gestures.emplace_back (index, false);
    }

    /** The last value the host was told for a parameter, or -1. */
    float lastValue (int index) const
    {
        // Walks newest first so the most recent value wins; -1 lies outside the 0 to 1 range the
        // host is told, so it means the parameter was never reported.
        for (auto i = changes.rbegin(); i != changes.rend(); ++i)
            if (i->first == index)
                return i->second;
        return -1.0f;
    }

    // Pairs of parameter index and the value the host was told.
    std::vector<std::pair<int, float>> changes;
    std::vector<std::pair<int, bool>> gestures; // index, begin
};
}

//==============================================================================
TEST (SynthEngineMapping, ReferenceValues)
{
    // A tolerance of 0 demands exact equality of the mapped value.
    struct Case
    {
        const char* id;
        float value;
        std::function<double (SynthEngine&)> read;
        double expected;
        double tolerance;
    };

    // Each reader pulls one mapped quantity out of the engine, widened to double for EXPECT_NEAR.
    const auto masterVolume = [] (SynthEngine& e)
    { return (double) e.getParams().masterVolume; };
    const auto sustain = [] (SynthEngine& e)
    { return (double) e.getParams().sustain; };
    const auto highPass = [] (SynthEngine& e)
    { return (double) e.getHighPass().coefficient; };
    const auto keyboard = [] (SynthEngine& e)
    { return (double) e.getParams().keyboardFollow; };
    const auto bendRange = [] (SynthEngine& e)
    { return (double) e.getParams().bendRange; };
    const auto voices = [] (SynthEngine& e)
    { return (double) e.getVoiceCount(); };
    const auto managerVoices = [] (SynthEngine& e)
    { return (double) e.getVoiceManager().getVoiceCount(); };
    const auto keyTranspose = [] (SynthEngine& e)
    { return (double) e.getParams().keyTranspose; };
    const auto octave = [] (SynthEngine& e)
    { return (double) e.getParams().octaveTranspose; };
    const auto filterEnvelope = [] (SynthEngine& e)
    { return (double) e.getParams().filterEnvelopeDepth; };
    const auto filterLfo = [] (SynthEngine& e)
    { return (double) e.getParams().filterLfoDepth; };
    const auto dcoLfo = [] (SynthEngine& e)
    { return (double) e.getParams().dcoLfoDepth; };
    const auto attack = [] (SynthEngine& e)
    { return (double) e.getParams().attack; };

    // Worked values: maxpoly 0 and 11 give 1 and 12 voices, so the count is the value plus one;
    // keytranspose 0 and 24 give -12 and +12 semitones, and 11.5 lands on 0 rather than -0.5;
    // controlbenderdco 0.5 gives 6 of 12; filterkeyboardvalue already reaches 1 exactly at 0.95.
    const Case cases[] = {
        { "volume", 0.5f, masterVolume, 0.6944, 5e-5 },
        { "volume", 0.0f, masterVolume, 0.0, 0.0 },
        { "volume", 1.0f, masterVolume, 3.8, 1e-5 },
        { "adsrsustain", 0.1f, sustain, 0.0602, 5e-5 },
        { "adsrsustain", 0.0f, sustain, 0.0, 1e-6 },
        { "adsrsustain", 1.0f, sustain, 1.0, 0.0 },
        { "hpfvalue", 1.0f, highPass, 0.6003, 5e-5 },
        { "hpfvalue", 0.0f, highPass, 0.9999, 1e-7 },
        { "filterkeyboardvalue", 0.5f, keyboard, 0.3812, 5e-5 },
        { "filterkeyboardvalue", 1.0f, keyboard, 1.0, 0.0 },
        { "filterkeyboardvalue", 0.95f, keyboard, 1.0, 0.0 },
        { "controlbenderdco", 1.0f, bendRange, 12.0, 0.0 },
        { "controlbenderdco", 0.5f, bendRange, 6.0, 0.0 },
        { "maxpoly", 0.0f, voices, 1.0, 0.0 },
        { "maxpoly", 0.0f, managerVoices, 1.0, 0.0 },
        { "maxpoly", 11.0f, voices, 12.0, 0.0 },
        { "maxpoly", 11.0f, managerVoices, 12.0, 0.0 },
        { "keytranspose", 0.0f, keyTranspose, -12.0, 0.0 },
        { "keytranspose", 24.0f, keyTranspose, 12.0, 0.0 },
        { "keytranspose", 11.5f, keyTranspose, 0.0, 0.0 },
        { "octavetranspose", 0.0f, octave, -12.0, 0.0 },
        { "octavetranspose", 1.0f, octave, 12.0, 0.0 },
        { "filterenvelopevalue", 1.0f, filterEnvelope, 0.879, 5e-4 },
        { "filtermodulationvalue", 1.0f, filterLfo, 0.5, 1e-6 },
        { "dcolfovalue", 1.0f, dcoLfo, 1.0, 1e-6 },
        { "adsrattack", 1.0f, attack, 1.0, 1e-6 },
    };

    // A fresh rig per case, so one case's setting (a voice count, say) cannot carry into the next.
    for (const auto& c : cases)
    {
        EngineRig rig;
        rig.set (c.id, c.value);
        EXPECT_NEAR (c.expected, c.read (rig.engine), c.tolerance) << c.id << " = " << c.value;
    }
}

// Values either side of 0.5 must map within 1e-4 of each other, so the two pieces of the curve
// meet there.
TEST (SynthEngineMapping, FilterModulationCurveIsContinuousAtItsBend)
{
    EngineRig rig;
    rig.set ("filtermodulationvalue", 0.4999f);
    const float below = rig.engine.getParams().filterLfoDepth;
    rig.set ("filtermodulationvalue", 0.5f);
    EXPECT_NEAR (below, rig.engine.getParams().filterLfoDepth, 1e-4);
}

// Sync mode factors 1, 2/3 and 0.75 give 8, 5.33 and 6 steps a second. Over 1.45 s that is 11.6,
// 7.73 and 8.7 steps; with the first step sounding as soon as the key arrives, the counts are 1 +
// 11, 1 + 7 and 1 + 8.
TEST (SynthEngineMapping, TempoFactorChangesTheStepRateAtOnce)
{
    // Tempo-synced sixteenths at 120 bpm: 8 steps per second, scaled by the
    // sync mode's factor, counted as note-ons at the MIDI output.
    struct Case
    {
        float syncMode;
        double factor;
        int stepsIn1450ms;
    };

    // The factor for mode 1 is the float 0.6666667f widened to double, and EXPECT_EQ checks that
    // the clock holds exactly that value.
    for (const auto& c : { Case { 0.0f, 1.0, 12 }, Case { 1.0f, (double) 0.6666667f, 8 }, Case { 2.0f, 0.75, 9 } })
    {
        EngineRig rig;
        rig.set ("arpsyncenabled", 1.0f);
        rig.set ("arprate", 1.0f / 3.0f);
        rig.set ("arpenabled", 1.0f);
        rig.set ("arpsyncmode", c.syncMode);

        const auto& clock = rig.engine.getArpeggiator().getClock();
        EXPECT_EQ (c.factor, clock.getTempoFactor());
        // At 120 bpm a beat lasts 0.5 s, or 24000 samples; four sixteenths per beat give an
        // increment of 4/24000 of a step per sample, scaled by the factor.
        EXPECT_DOUBLE_EQ (4.0 / (48000.0 * 0.5) * c.factor, clock.getIncrement());

        {
            // The rate text is read under the rig's lock, as every engine read in this file that
            // could meet the audio thread.
            const juce::ScopedLock sl (rig.lock);
            EXPECT_EQ (str ("1/16"), rig.engine.getArpRateText());
        }

        // With no key held, the clock waits at a step, so the key below sounds at once and is
        // counted among the note-ons.
        rig.renderBlock (1); // nothing to play yet: the clock waits at a step
        rig.noteOn (60);
        rig.renderBlock (48000 * 145 / 100);
        EXPECT_EQ (c.stepsIn1450ms, rig.countMidiNoteOns()) << "sync mode " << c.syncMode;
    }
}

TEST (SynthEngineMapping, ArpRateTextFollowsRateAndSyncSwitch)
{
    EngineRig rig;
    // Takes the lock for each read so that the text always reflects the last setting.
    const auto text = [&rig]
    {
        const juce::ScopedLock sl (rig.lock);
        return rig.engine.getArpRateText();
    };

    // Free mode runs from 1 step a second at value 0 to 25 at value 1, which the increment shows
    // as 25/48000 of a step per sample.
    EXPECT_EQ (str ("1.00"), text()); // free, value 0: one step a second
    rig.set ("arprate", 1.0f);
    EXPECT_EQ (str ("25.00"), text());
    EXPECT_DOUBLE_EQ (25.0 / 48000.0, rig.engine.getArpeggiator().getClock().getIncrement());

    // With sync on, the same value 1 reads as a note division, 1/64, and value 0 as 1/8.
    rig.set ("arpsyncenabled", 1.0f);
    EXPECT_EQ (str ("1/64"), text());
    EXPECT_TRUE (rig.engine.getArpeggiator().getClock().isSynced());

    rig.set ("arprate", 0.0f);
    EXPECT_EQ (str ("1/8"), text());
}

TEST (SynthEngineMapping, SpecialModeSelectsTheOrder)
{
    EngineRig rig;
    rig.set ("arpspecialmode", 2.0f);
    // Mode 2 chooses the random order.
    EXPECT_EQ (Arpeggiator::randomOrder, rig.engine.getArpeggiator().getSpecialMode());

    rig.noteOn (60);
    rig.noteOn (64);
    rig.noteOn (67);
    rig.set ("arpspecialmode", 3.0f);
    // Mode 3 runs up and then back down, repeating both ends: 60 64 67 67 64 60. The pattern is
    // rebuilt when the mode changes, even with the arpeggiator off.
    EXPECT_EQ ((std::vector<int> { 60, 64, 67, 67, 64, 60 }), pattern (rig.engine.getArpeggiator()));
}

TEST (SynthEngineMapping, RangeAndModeRebuildTheRunningPattern)
{
    EngineRig rig;
    rig.set ("arpenabled", 1.0f);
    rig.noteOn (60);
    rig.noteOn (64);
    rig.noteOn (67);
    rig.renderBlock (1000);

    auto& arp = rig.engine.getArpeggiator();
    // The default order is descending.
    EXPECT_EQ ((std::vector<int> { 67, 64, 60 }), pattern (arp));

    rig.set ("arprange", 0.5f);
    // Range 0.5 adds a second octave, here each key 12 semitones lower.
    EXPECT_EQ ((std::vector<int> { 67, 64, 60, 55, 52, 48 }), pattern (arp));

    rig.set ("arpmode", 1.0f);
    // Mode 1 runs upward, and the added octave then lies above.
    EXPECT_EQ ((std::vector<int> { 60, 64, 67, 72, 76, 79 }), pattern (arp));

    // Latched: the released keys stay in the pattern through a rebuild.
    rig.set ("voicehold", 1.0f);
    rig.noteOff (60);
    rig.noteOff (64);
    rig.noteOff (67);
    // After releasing all keys under hold, a rebuild at range 0 still holds the three latched
    // keys.
    rig.set ("arprange", 0.0f);
    EXPECT_EQ ((std::vector<int> { 60, 64, 67 }), pattern (arp));
    EXPECT_TRUE (arp.isHolding());
}

TEST (SynthEngineMapping, ArpEnabledSilencesBothVoiceSetsEitherWay)
{
    EngineRig rig;
    auto& manager = rig.engine.getVoiceManager();
    auto& arp = rig.engine.getArpeggiator();

    rig.noteOn (60);
    rig.noteOn (64);
    rig.renderBlock (100);
    ASSERT_TRUE (anyGate (manager));
    ASSERT_EQ (2, arp.getNoteCount());

    // Switching the arpeggiator on clears the held keys from both sets, so nothing plays until a
    // new key arrives.
    rig.set ("arpenabled", 1.0f);
    EXPECT_FALSE (anyGate (manager));
    EXPECT_EQ (0, arp.getNoteCount());
    EXPECT_EQ (0, arp.getPatternLength());
    EXPECT_TRUE (rig.engine.getParams().arpEnabled);

    // One sample first, so the clock reaches its waiting state and the next key plays at once.
    rig.renderBlock (1);
    rig.noteOn (67);
    rig.renderBlock (100);
    ASSERT_TRUE (anyGate (arp));

    // Switching off clears the arpeggiator's notes and gates in the same call, without waiting for
    // a render.
    rig.set ("arpenabled", 0.0f);
    EXPECT_FALSE (anyGate (arp));
    EXPECT_EQ (0, arp.getNoteCount());
    EXPECT_FALSE (rig.engine.getParams().arpEnabled);

    // The arpeggiator's note reaches the MIDI output with its note-off.
    rig.renderBlock (1);
    // The note-off for 67 appears in the next block's MIDI.
    bool noteOffSent = false;
    for (const auto meta : rig.blockMidi)
        noteOffSent = noteOffSent || (meta.getMessage().isNoteOff() && meta.getMessage().getNoteNumber() == 67);
    EXPECT_TRUE (noteOffSent);
}

TEST (SynthEngineMapping, PanicSilencesOnEveryChange)
{
    EngineRig rig;
    auto& manager = rig.engine.getVoiceManager();
    auto& arp = rig.engine.getArpeggiator();

    // Both a rise to 1 and a fall to 0 must silence, so the panic reacts to any change, not to one
    // value.
    for (const float value : { 1.0f, 0.0f })
    {
        rig.noteOn (60);
        rig.noteOn (64);
        rig.renderBlock (10);
        ASSERT_TRUE (anyGate (manager));

        rig.set ("panic", value);
        EXPECT_FALSE (anyGate (manager)) << "panic " << value;
        EXPECT_EQ (0, manager.getNumPlaying());
        EXPECT_EQ (0, arp.getNoteCount());
    }
}

TEST (SynthEngineMapping, AValueThatIsNoNumberCountsAsTheStartOfItsRange)
{
    // A host may set a parameter to NaN, which the framework's clamping lets
    // through. The engine plays as at the start of the range (every range
    // starts at 0), where mapping the NaN would be undefined (caught by the
    // sanitizer build) and would fill the signal with NaN. Each rig is made
    // and played before the next: the voices' spread and the LFO draw from
    // the thread's one random state.
    const auto played = [] (const char* id, float value)
    {
        // Each run gets its own rig and finishes before the next one is made, so both runs draw
        // from the thread's random state in the same order.
        EngineRig rig;
        rig.set ("volume", 1.0f);
        // Goes through the framework parameter directly with a normalised value, so the NaN
        // reaches it unchanged; 0 stands for the start of the range.
        rig.parameter (id).setValueNotifyingHost (value);
        rig.noteOn (60);
        rig.noteOn (67);
        return rig.renderLeft (2048);
    };

    for (const auto& p : test::expectedParameters)
    {
        const auto fromNaN = played (p.id, std::numeric_limits<float>::quiet_NaN());
        // The vectors compare with float ==, and a NaN never equals itself, so equality also shows
        // the NaN run has none.
        EXPECT_TRUE (played (p.id, 0.0f) == fromNaN) << p.id; // bit for bit, and no NaN
    }
}

TEST (SynthEngineMapping, ModulationOnlyRecordsItsIdentifier)
{
    EngineRig rig;
    rig.noteOn (60);
    rig.renderBlock (100);
    // A snapshot of all engine state with a note sounding, compared after each change below.
    const auto before = snapshot (rig.engine);

    rig.set ("modulation", 0.7f);
    EXPECT_EQ (before, snapshot (rig.engine));
    EXPECT_TRUE (rig.engine.getVoiceManager().getVoice (0).gate);
    EXPECT_EQ (str ("modulation"), rig.engine.getLastChangedParameterId());

    // Another parameter that, like modulation, changes only the recorded id.
    rig.set ("arpnotloadsettings", 1.0f);
    EXPECT_EQ (before, snapshot (rig.engine));
    EXPECT_EQ (str ("arpnotloadsettings"), rig.engine.getLastChangedParameterId());
}

//==============================================================================
struct SynthEngineSyncSwitches : public ::testing::Test
{
    // The listener is added in the constructor body, after every member exists, and removed in the
    // destructor, so the processor holds no pointer to a destroyed listener.
    SynthEngineSyncSwitches() { rig.processor.addListener (&host); }
    ~SynthEngineSyncSwitches() override { rig.processor.removeListener (&host); }

    EngineRig rig;
    HostListener host;
    // These references point into rig's engine, which is valid because rig is declared first and
    // so built first.
    SynthParams& params = rig.engine.getParams();
    ArpClock& clock = rig.engine.getArpeggiator().getClock();
};

TEST_F (SynthEngineSyncSwitches, ClockSyncOnSwitchesTheTriggerOff)
{
    // Setup: the trigger sync is on and the switch-off has run, so it is the only source on.
    rig.set ("miditriggerarp16sync", 1.0f);
    rig.engine.switchOffOtherSyncSources();
    ASSERT_TRUE (params.midiTriggerArp16);
    ASSERT_TRUE (clock.isExternalSync());

    // The engine's fields follow this change at once; the stored parameters of the other sources
    // wait until switchOffOtherSyncSources.
    rig.set ("midiclocksync", 1.0f);

    // The engine follows at once...
    EXPECT_TRUE (params.midiClockSync);
    EXPECT_FALSE (params.midiTriggerArp16);
    EXPECT_FALSE (params.hostSync);
    EXPECT_TRUE (clock.isExternalSync());

    // ...the other parameter once the change is over, as the owner calls.
    EXPECT_EQ (1.0f, rig.value ("miditriggerarp16sync"));
    rig.engine.switchOffOtherSyncSources();

    EXPECT_EQ (0.0f, rig.value ("miditriggerarp16sync"));
    EXPECT_EQ (0.0f, rig.value ("hostsync"));
    EXPECT_EQ (1.0f, rig.value ("midiclocksync"));
    // The host is told the trigger sync's new value of 0.
    EXPECT_EQ (0.0f, host.lastValue (ParameterIndex::miditriggerarp16sync));
    EXPECT_TRUE (params.midiClockSync);
    EXPECT_TRUE (clock.isExternalSync());
    EXPECT_EQ (str ("midiclocksync"), rig.engine.getLastChangedParameterId()) << "the user's change, for MIDI learn";

    // The switch-off is a gesture of its own, so the host records it as an
    // edit.
    const std::vector<std::pair<int, bool>> gesture { { ParameterIndex::miditriggerarp16sync, true },
                                                      { ParameterIndex::miditriggerarp16sync, false } };
    // Only the parameter that was switched off gets a gesture: exactly one begin followed by one
    // end.
    EXPECT_EQ (gesture, host.gestures);
}

TEST_F (SynthEngineSyncSwitches, HostSyncOnLeavesExternalSyncOff)
{
    rig.set ("midiclocksync", 1.0f);
    rig.engine.switchOffOtherSyncSources();
    ASSERT_TRUE (clock.isExternalSync());

    rig.set ("hostsync", 1.0f);
    rig.engine.switchOffOtherSyncSources();

    EXPECT_TRUE (params.hostSync);
    EXPECT_FALSE (params.midiClockSync);
    EXPECT_FALSE (params.midiTriggerArp16);
    // Host sync is not an external clock, so switching it on clears the clock's external sync.
    EXPECT_FALSE (clock.isExternalSync());
    EXPECT_EQ (0.0f, rig.value ("midiclocksync"));
    EXPECT_EQ (0.0f, host.lastValue (ParameterIndex::midiclocksync));
    EXPECT_EQ (str ("hostsync"), rig.engine.getLastChangedParameterId());
}

TEST_F (SynthEngineSyncSwitches, ValueBelowHalfSwitchesTheOthersOffButNotItself)
{
    rig.set ("hostsync", 1.0f);
    // 0.3 is below half: the trigger sync stays off itself, yet host sync is still switched off.
    rig.set ("miditriggerarp16sync", 0.3f);
    rig.engine.switchOffOtherSyncSources();

    EXPECT_FALSE (params.hostSync);
    EXPECT_FALSE (params.midiTriggerArp16);
    EXPECT_EQ (0.0f, rig.value ("hostsync"));
    EXPECT_FALSE (clock.isExternalSync());
    EXPECT_EQ (str ("miditriggerarp16sync"), rig.engine.getLastChangedParameterId());
}

TEST_F (SynthEngineSyncSwitches, SwitchingOffTouchesNoOtherSource)
{
    rig.set ("midiclocksync", 1.0f);
    rig.engine.switchOffOtherSyncSources();
    // The host changes from setup are cleared so that only the switch-off is counted.
    host.changes.clear();

    rig.set ("midiclocksync", 0.0f);
    rig.engine.switchOffOtherSyncSources();

    EXPECT_FALSE (params.midiClockSync);
    EXPECT_FALSE (clock.isExternalSync());
    // One change, for clock sync itself: switching a source off leaves every other source
    // untouched.
    ASSERT_EQ (1u, host.changes.size());
    EXPECT_EQ (ParameterIndex::midiclocksync, host.changes[0].first);
}

TEST_F (SynthEngineSyncSwitches, ASwitchOnThatALaterOneOvertookStaysOff)
{
    // While the audio thread renders, changes from elsewhere wait and are
    // applied in parameter order, not in the order they were made: host sync
    // (switched on first) is applied after clock sync (switched on later).
    std::promise<void> holding, done;
    // This thread holds the rig's lock, as the audio thread would while rendering, until done is
    // set.
    std::thread audio ([&]
                       {
        const juce::ScopedLock sl (rig.lock);
        holding.set_value();
        done.get_future().wait(); });
    // Waits until the lock is really held, so both changes below are made while it is taken.
    holding.get_future().wait();

    rig.set ("hostsync", 1.0f);
    rig.set ("midiclocksync", 1.0f);
    // Releases the holding thread only after both changes have been made.
    done.set_value();
    audio.join();

    // One sample applies the changes that waited. Clock sync wins, because host sync, although set
    // first, is applied after it.
    rig.renderBlock (1);
    EXPECT_TRUE (params.midiClockSync);
    EXPECT_FALSE (params.hostSync);

    rig.engine.switchOffOtherSyncSources();
    // The switch-off keeps the source the engine ended with and turns the other parameter off.
    EXPECT_EQ (1.0f, rig.value ("midiclocksync"));
    EXPECT_EQ (0.0f, rig.value ("hostsync"));
    EXPECT_TRUE (params.midiClockSync);
}

TEST_F (SynthEngineSyncSwitches, ASourceSwitchedOnWhileTheOwnerLooksStaysOn)
{
    rig.set ("midiclocksync", 1.0f);
    rig.engine.switchOffOtherSyncSources();

    // A host thread switches host sync on. The framework stores the value
    // first and then tells its listeners, newest first: this one, standing in
    // for the owner's look on the message thread, runs before the engine
    // hears of the change.
    struct OwnerLooks final : juce::AudioProcessorValueTreeState::Listener
    {
        explicit OwnerLooks (SynthEngine& e) : engine (e) {}
        void parameterChanged (const juce::String&, float) override
        {
            // Records whether the engine had already seen the change at the moment the owner
            // looks; the field starts true, so the ASSERT below also fails if this callback never
            // runs.
            engineHadHeard = engine.getLastChangedParameterId() == "hostsync";
            // The owner's switch-off at that moment, with the stored value already 1 but the
            // engine still on clock sync.
            engine.switchOffOtherSyncSources();
        }
        SynthEngine& engine;
        bool engineHadHeard = true;
    } owner (rig.engine);

    // The listener is attached for this one change only.
    rig.store.tree->addParameterListener ("hostsync", &owner);
    rig.set ("hostsync", 1.0f);
    rig.store.tree->removeParameterListener ("hostsync", &owner);
    ASSERT_FALSE (owner.engineHadHeard) << "the look must fall between the value and the engine's notice";

    // Host sync, switched on while the owner looked, stays on, and clock sync is off.
    EXPECT_EQ (1.0f, rig.value ("hostsync"));
    EXPECT_EQ (0.0f, rig.value ("midiclocksync"));
    EXPECT_EQ (0.0f, host.lastValue (ParameterIndex::midiclocksync));
    EXPECT_TRUE (params.hostSync);
    EXPECT_FALSE (params.midiClockSync);
    EXPECT_FALSE (clock.isExternalSync());
    EXPECT_EQ (str ("hostsync"), rig.engine.getLastChangedParameterId());

    // A second switch-off once the engine has caught up changes nothing.
    rig.engine.switchOffOtherSyncSources();
    EXPECT_EQ (1.0f, rig.value ("hostsync"));
    EXPECT_EQ (0.0f, rig.value ("midiclocksync"));
}

//==============================================================================
TEST (SynthEngineFrame, FreshEngineHoldsEveryParameterMapped)
{
    // The same values reach one engine through its construction and another
    // through changes after it; both must end up identical. Only one sync
    // source is on, as the exclusion would leave it.
    const auto valueFor = [] (const test::ExpectedParameter& p) -> float
    {
        // Sync sources and panic are held so that only host sync is on; the rest get a value away
        // from their default. For list parameters that value is floor(end × 0.7): maxpoly, ending
        // at 11, gets floor(7.7) = 7.
        const std::string id = p.id;
        if (id == "midiclocksync" || id == "miditriggerarp16sync" || id == "panic")
            return 0.0f;
        if (id == "hostsync")
            return 1.0f;
        // Away from every default, and a whole step for list parameters.
        return p.end == 1.0f ? (p.defaultValue >= 0.5f ? 0.3f : 0.7f) : std::floor (p.end * 0.7f);
    };

    // Values go into the store before the engine exists, so this engine can take them only at
    // construction.
    test::BareProcessor processor;
    ParameterStore store { processor };
    for (const auto& p : test::expectedParameters)
    {
        auto& parameter = *store.parametersById[p.id];
        // setValueNotifyingHost takes a 0 to 1 value, so the plain value is converted first.
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (valueFor (p)));
    }

    MidiOutBuffer midiOut;
    juce::CriticalSection lock;
    // Built from the store already filled above; nothing is changed after construction.
    SynthEngine constructed { 48000.0f, &midiOut, &store, lock };

    EngineRig changed;
    // rig.set takes the plain values that valueFor gives, with no conversion to 0 to 1.
    for (const auto& p : test::expectedParameters)
        changed.set (p.id, valueFor (p));

    const auto a = snapshot (constructed);
    const auto b = snapshot (changed.engine);
    ASSERT_EQ (a.size(), b.size());
    // Compares entry by entry and names the entry, so a mismatch shows which field differs.
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ (b[i].second, a[i].second) << a[i].first;

    // maxpoly 7 gives 1 + 7 = 8 voices.
    EXPECT_EQ (1 + (int) std::floor (11.0f * 0.7f), constructed.getVoiceCount());
}

TEST (SynthEngineFrame, DefaultsAreMappedAtConstruction)
{
    EngineRig rig;
    const auto& p = rig.engine.getParams();

    EXPECT_EQ (6, rig.engine.getVoiceCount()); // maxpoly 5, not the 7 before mapping
    EXPECT_EQ (6, rig.engine.getVoiceManager().getVoiceCount());
    EXPECT_EQ (6, rig.engine.getArpeggiator().getVoiceCount());
    EXPECT_NEAR (0.6944, p.masterVolume, 5e-5);
    EXPECT_EQ (1.0f, p.cutoff);
    EXPECT_EQ (1.0f, p.sustain);
    EXPECT_EQ (1.0f, p.keyboardFollow);
    EXPECT_EQ (1.0f, p.subVolume);
    EXPECT_TRUE (p.sawEnabled);
    EXPECT_TRUE (p.subEnabled);
    EXPECT_FALSE (p.pulseEnabled);
    EXPECT_TRUE (p.filterEnvelopePositive);
    EXPECT_EQ (0.0f, p.fineTune);
    EXPECT_EQ (0.0f, p.octaveTranspose);
    EXPECT_EQ (0, p.keyTranspose);
    EXPECT_EQ (0.5f, p.lfoRate);
    EXPECT_EQ (0.9999f, rig.engine.getHighPass().coefficient);

    const juce::ScopedLock sl (rig.lock);
    EXPECT_EQ (str ("1/16T"), rig.engine.getLfoRateText());
    EXPECT_EQ (str ("1.00"), rig.engine.getArpRateText());
}

TEST (SynthEngineFrame, RatesThatAreNotPositiveRunAt44100)
{
    // Zero, a small negative rate and a large one all fall back to 44100, both through the
    // constructor and through setSampleRate.
    for (const float bad : { 0.0f, -1.0f, -48000.0f })
    {
        EngineRig rig (bad);
        EXPECT_EQ (44100.0f, rig.engine.getSampleRate());
        EXPECT_EQ (44100.0f, rig.engine.getLfo().getSampleRate());
        EXPECT_EQ (44100.0f, rig.engine.getArpeggiator().getClock().getSampleRate());

        EngineRig later;
        {
            const juce::ScopedLock sl (later.lock);
            later.engine.setSampleRate (bad);
        }
        EXPECT_EQ (44100.0f, later.engine.getSampleRate());
        EXPECT_EQ (44100.0f, later.engine.getLfo().getSampleRate());
        EXPECT_EQ (44100.0f, later.engine.getChorus().getLine (0).getSampleRate());
    }
}

TEST (SynthEngineFrame, MasterVolumeFadesInAfterARateChange)
{
    // With the chorus off the output is the smoothed gain times the
    // high-passed mono sum, so their ratio is the gain itself.
    EngineRig rig;
    // Renders one sample under the lock and divides by the high-pass output; a held note keeps
    // that divisor away from zero.
    const auto gain = [&rig]
    {
        float left = 0.0f, right = 0.0f;
        const juce::ScopedLock sl (rig.lock);
        rig.engine.renderSample (&left, &right);
        return left / rig.engine.getHighPass().output;
    };

    rig.noteOn (60);
    rig.renderBlock (48000);
    EXPECT_NEAR (0.6944, gain(), 1e-4);

    {
        const juce::ScopedLock sl (rig.lock);
        rig.engine.setSampleRate (44100.0f);
    }

    // Right after the rate change the gain starts near zero and must rise on every one of the next
    // 1000 samples.
    float previous = gain();
    EXPECT_LT (previous, 0.001f);

    for (int i = 0; i < 1000; ++i)
    {
        const float g = gain();
        ASSERT_GT (g, previous) << "sample " << i;
        previous = g;
    }

    // 0.6944 × (1 − e⁻¹) ≈ 0.439: after 1000 samples at 44100 the fade has gone one time constant,
    // and after 20000 more it has settled.
    EXPECT_NEAR (0.6944 * (1.0 - std::exp (-1.0)), previous, 0.01);
    rig.renderBlock (20000);
    EXPECT_NEAR (0.6944, gain(), 1e-4);
}

TEST (SynthEngineFrame, ChorusSwitchesSurviveARateChange)
{
    // Each chorus is tried alone so a swapped pair of switches would show.
    for (const bool first : { false, true })
    {
        EngineRig rig;
        rig.set ("chorus1enable", first ? 1.0f : 0.0f);
        rig.set ("chorus2enable", first ? 0.0f : 1.0f);

        {
            const juce::ScopedLock sl (rig.lock);
            rig.engine.setSampleRate (96000.0f);
        }

        EXPECT_EQ (first, rig.engine.getChorus().isChorus1Enabled());
        EXPECT_EQ (! first, rig.engine.getChorus().isChorus2Enabled());
        EXPECT_EQ (96000.0f, rig.engine.getChorus().getLine (3).getSampleRate());
    }
}

TEST (SynthEngineFrame, RateChangeKeepsNotesAndPatterns)
{
    EngineRig rig;
    rig.renderBlock (1); // voices that have never rendered still count as sounding
    rig.noteOn (60);
    rig.noteOn (64);
    rig.renderBlock (100);

    {
        const juce::ScopedLock sl (rig.lock);
        rig.engine.setSampleRate (96000.0f);
    }

    // Both notes still sound and both keys stay in the pattern across the rate change.
    EXPECT_EQ (2, rig.engine.getVoiceManager().getNumPlaying());
    EXPECT_TRUE (rig.engine.getVoiceManager().getVoice (0).gate);
    EXPECT_EQ (2, rig.engine.getArpeggiator().getPatternLength());
}

TEST (SynthEngineFrame, LfoDelayRestartsOnlyFromSilence)
{
    EngineRig rig;
    rig.set ("lfodelaytime", 0.3f);
    auto& lfo = rig.engine.getLfo();

    rig.noteOn (60);
    // The first key from silence restarts the delay count at 0.
    EXPECT_EQ (0, lfo.getDelayCounter());
    rig.renderBlock (48000);
    ASSERT_GT (lfo.getDelayFade(), 0.0f);
    const int counted = lfo.getDelayCounter();

    // Another key while one is held: the fade runs on.
    rig.noteOn (64);
    // A second key while one is held leaves the count where it was.
    EXPECT_EQ (counted, lfo.getDelayCounter());
    EXPECT_GT (lfo.getDelayFade(), 0.0f);

    // Into silence (both released at the last rendered sample): it restarts.
    rig.noteOff (60);
    rig.noteOff (64);
    rig.renderBlock (1);
    ASSERT_FALSE (rig.engine.isAnyVoiceActive());
    rig.noteOn (67);
    // With every voice released, the next key resets both the count and the fade.
    EXPECT_EQ (0, lfo.getDelayCounter());
    EXPECT_EQ (0.0f, lfo.getDelayFade());
}

TEST (SynthEngineFrame, SustainedVoiceCountsAsActiveForTheLfoDelay)
{
    EngineRig rig;
    rig.set ("lfodelaytime", 0.3f);
    auto& lfo = rig.engine.getLfo();

    rig.noteOn (60);
    rig.renderBlock (48000);
    // With the pedal down, the released note keeps its voice active, so the next key does not
    // restart the delay.
    rig.engine.getVoiceManager().setSustainPedal (true);
    rig.noteOff (60);
    rig.renderBlock (10);
    ASSERT_TRUE (rig.engine.isAnyVoiceActive());

    const int counted = lfo.getDelayCounter();
    rig.noteOn (64);
    EXPECT_EQ (counted, lfo.getDelayCounter());
}

TEST (SynthEngineFrame, PortamentoWithoutPolyPlaysChordsOnOneVoice)
{
    EngineRig rig;
    auto& manager = rig.engine.getVoiceManager();
    rig.set ("portamentomode", 0.5f);

    // Portamento mode 0.5 without poly leaves one voice in both the voice manager and the
    // arpeggiator.
    EXPECT_EQ (1, manager.getVoiceCount());
    EXPECT_EQ (1, rig.engine.getArpeggiator().getVoiceCount());

    for (const int note : { 60, 64, 67 })
        rig.noteOn (note);
    rig.renderBlock (10);

    EXPECT_TRUE (manager.getVoice (0).gate);
    // The three keys share voice 0, which ends on the last key, 67.
    EXPECT_EQ (67, manager.getVoice (0).lastNote);
    for (int i = 1; i < voicesPerSet; ++i)
        EXPECT_FALSE (manager.getVoice (i).gate) << "voice " << i;
}

TEST (SynthEngineFrame, OnlyAChangedVoiceCountSilences)
{
    struct Step
    {
        const char* id;
        float value;
        int voices;
        bool silences;
    };

    // Starts from portamento off and six voices.
    const Step steps[] = {
        { "portamentopoly", 1.0f, 6, false }, // no portamento: poly is irrelevant
        { "portamentomode", 1.0f, 6, false }, // portamento with poly on keeps six
        { "portamentopoly", 0.0f, 1, true },
        { "maxpoly", 9.0f, 1, false }, // still one voice under portamento
        { "portamentomode", 0.0f, 10, true },
        { "maxpoly", 9.2f, 10, false }, // another value, the same count
        { "maxpoly", 3.0f, 4, true },
    };

    EngineRig rig;
    auto& manager = rig.engine.getVoiceManager();

    for (const auto& s : steps)
    {
        // Each step first plays a note, so every step starts with a voice sounding.
        rig.noteOn (72);
        rig.renderBlock (10);
        ASSERT_TRUE (anyGate (manager));

        rig.set (s.id, s.value);
        EXPECT_EQ (s.voices, manager.getVoiceCount()) << s.id << " " << s.value;
        EXPECT_EQ (! s.silences, anyGate (manager)) << s.id << " " << s.value;
    }
}

//==============================================================================
struct SynthEngineHostPosition : public ::testing::Test
{
    SynthEngineHostPosition()
    {
        rig.set ("arpsyncenabled", 1.0f);
        // Sync on with rate 1/3 gives sixteenths, so a step position is ppq × 4.
        rig.set ("arprate", 1.0f / 3.0f); // sixteenths: x = 4 x ppq
        rig.set ("arpenabled", 1.0f);
        rig.renderBlock (10); // nothing to play: the clock waits at a step
        rig.noteOn (60);
        rig.renderBlock (1);
        // The one note-on is the first key, which sounds without waiting for a step.
        EXPECT_EQ (1, rig.countMidiNoteOns()); // the first key sounds at once
    }

    void send (double ppq, bool playing = true, int numerator = 4, int denominator = 4, double bpm = 120.0)
    {
        // Builds a playing host position and then overrides the transport flag and time signature
        // that the case needs.
        auto p = test::hostPlaying (ppq, bpm);
        p.isPlaying = playing;
        p.timeSigNumerator = numerator;
        p.timeSigDenominator = denominator;

        // The host position is handed over under the lock, as from the audio thread.
        const juce::ScopedLock sl (rig.lock);
        rig.engine.setHostPosition (p);
    }

    EngineRig rig;
    ArpClock& clock = rig.engine.getArpeggiator().getClock();
};

TEST_F (SynthEngineHostPosition, PlayingHostSetsPhaseAndIncrement)
{
    send (0.2, true, 3, 4, 90.0);
    // ppq 0.2 × 4 = 0.8 of a step. At 90 bpm a beat is 32000 samples, so the increment is 4/32000.
    EXPECT_NEAR (0.8, clock.getPhase(), 1e-12);
    EXPECT_DOUBLE_EQ (4.0 / (48000.0 * 60.0 / 90.0), clock.getIncrement());
    EXPECT_EQ (90.0, clock.getBpm());
    EXPECT_EQ (90.0f, rig.engine.getParams().bpm);
}

TEST_F (SynthEngineHostPosition, WithoutTransportOnlyTheTempoIsTaken)
{
    struct Case
    {
        const char* what;
        bool playing;
        int numerator;
        int denominator;
    };

    for (const auto& c : { Case { "stopped", false, 4, 4 }, Case { "no numerator", true, 0, 4 },
                           Case { "no denominator", true, 4, 0 } })
    {
        const double phase = clock.getPhase();
        const double increment = clock.getIncrement();
        const double lfoRate = rig.engine.getLfo().getRateHz();

        // Tempo 150 above the clock's own, so a tempo that was taken cannot match the old one by
        // chance.
        send (0.2, c.playing, c.numerator, c.denominator, 150.0 + clock.getBpm());

        // Phase and increment stay where they were, and no step is forced; the tempo still reaches
        // params.bpm and the synced LFO rate.
        EXPECT_EQ (phase, clock.getPhase()) << c.what;
        EXPECT_EQ (increment, clock.getIncrement()) << c.what;
        EXPECT_FALSE (clock.isStepForced()) << c.what;
        EXPECT_EQ ((float) clock.getBpm(), rig.engine.getParams().bpm) << c.what;
        EXPECT_NE (lfoRate, rig.engine.getLfo().getRateHz()) << c.what; // the synced LFO follows
    }
}

TEST_F (SynthEngineHostPosition, ArpSyncOffTakesOnlyTheTempo)
{
    rig.set ("arpsyncenabled", 0.0f);
    const double phase = clock.getPhase();
    const double increment = clock.getIncrement();
    const double clockBpm = clock.getBpm();

    send (0.2, true, 4, 4, 100.0);

    EXPECT_EQ (phase, clock.getPhase());
    EXPECT_EQ (increment, clock.getIncrement());
    EXPECT_EQ (clockBpm, clock.getBpm());
    EXPECT_EQ (100.0f, rig.engine.getParams().bpm);
    // 100 bpm is 100/60 beats a second; × 4 sixteenths × 1.5 for triplets gives 10 Hz.
    EXPECT_DOUBLE_EQ (100.0 * 4.0 / 60.0 * 1.5, rig.engine.getLfo().getRateHz()); // "1/16T" at 100 bpm
}

TEST_F (SynthEngineHostPosition, LateStepBoundaryForcesOneStep)
{
    struct Case
    {
        double before;
        double after;
        bool forced;
    };

    // ppq x 4 gives the step fraction: 0.24 -> 0.96, 0.2 -> 0.8, 0.275 -> 0.1, 0.375 -> 0.5.
    for (const auto& c : { Case { 0.24, 0.275, true }, Case { 0.2, 0.275, false }, Case { 0.24, 0.375, false } })
    {
        send (c.before);
        send (c.after);
        EXPECT_EQ (c.forced, clock.isStepForced()) << c.before << " -> " << c.after;

        // One sample plays the forced step, if any, as one note-on and clears the flag.
        rig.renderBlock (1);
        EXPECT_EQ (c.forced ? 1 : 0, rig.countMidiNoteOns()) << c.before << " -> " << c.after;
        EXPECT_FALSE (clock.isStepForced());
    }
}

//==============================================================================
TEST (SynthEngineRender, SilenceWithoutVoices)
{
    EngineRig rig;
    std::vector<float> left (4800), right (4800);
    rig.renderBlock (4800, left.data(), right.data());

    for (size_t i = 0; i < left.size(); ++i)
    {
        // With no voice playing the output stays below 1e-5, and left equals right.
        ASSERT_LT (std::abs (left[i]), 1e-5f) << i;
        ASSERT_EQ (left[i], right[i]) << i;
    }
}

TEST (SynthEngineRender, Note69SoundsAt440Hz)
{
    // The saw alone (the sub-oscillator would add the octave below): the
    // rising zero crossings of the output come once per cycle.
    constexpr float rate = 48000.0f;
    EngineRig rig (rate);
    // The sub-oscillator is off, so the crossings count the saw's cycles and not the octave below.
    rig.set ("dcosuboscenabled", 0.0f);

    rig.noteOn (69);
    // The first 0.1 s is skipped so that the attack does not disturb the crossings.
    rig.renderBlock (4800);
    std::vector<float> left (48000), right (48000);
    rig.renderBlock (48000, left.data(), right.data());

    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < left.size(); ++i)
    {
        if (left[i - 1] < 0.0f && left[i] >= 0.0f)
        {
            // The crossing is placed by linear interpolation between samples: with a < 0 ≤ b at
            // i−1 and i, it lies a/(a−b) of a sample after i−1.
            const double t = (double) (i - 1) + (double) left[i - 1] / (double) (left[i - 1] - left[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }

    ASSERT_GT (crossings, 400);
    // Crossings − 1 whole cycles fit between the first and last crossing, and that span divided by
    // the rate is in seconds.
    const double hz = (crossings - 1) / ((last - first) / rate);
    EXPECT_NEAR (440.0, hz, 0.1);
    EXPECT_EQ (left, right); // mono before the chorus
}

TEST (SynthEngineRender, FiniteAndNormalEverywhere)
{
    // Every note, at parameter extremes and the rates a host may use, with
    // no flush-to-zero: no NaN, no infinity and no denormal at the output.
    struct Setting
    {
        const char* what;
        std::vector<std::pair<const char*, float>> values;
    };

    const Setting settings[] = {
        { "defaults", {} },
        { "cutoff 0", { { "filtercutoff", 0.0f } } },
        { "cutoff 1, resonance 1, chorus", { { "filtercutoff", 1.0f }, { "filterresonance", 1.0f }, { "chorus1enable", 1.0f }, { "chorus2enable", 1.0f } } },
        { "oscillators off", { { "dcosawenabled", 0.0f }, { "dcosuboscenabled", 0.0f }, { "dcopulseenabled", 0.0f }, { "dconoisevolume", 0.0f } } },
        { "everything up", { { "filterresonance", 1.0f }, { "dcopulseenabled", 1.0f }, { "dconoisevolume", 1.0f }, { "filterenvelopevalue", 1.0f }, { "filtermodulationvalue", 1.0f }, { "dcolfovalue", 1.0f }, { "volume", 1.0f }, { "hpfvalue", 1.0f }, { "maxpoly", 11.0f }, { "lfowaveform", 4.0f } } },
    };

    for (const float rate : { 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f })
    {
        for (const auto& setting : settings)
        {
            EngineRig rig (rate);
            for (const auto& [id, value] : setting.values)
                rig.set (id, value);

            // Each note group is held for 0.05 s and then released for as long.
            const int held = (int) (rate * 0.05f);
            std::vector<float> left ((size_t) held), right ((size_t) held);
            int bad = 0;

            // Counts, over both channels, every NaN, infinity and subnormal in the block just
            // rendered.
            const auto check = [&]
            {
                for (size_t i = 0; i < left.size(); ++i)
                    for (const float x : { left[i], right[i] })
                        if (! std::isfinite (x) || std::fpclassify (x) == FP_SUBNORMAL)
                            ++bad;
            };

            // Groups of 12 notes; the last group, from 120, is cut at 127 by the min.
            for (int base = 0; base < 128; base += 12)
            {
                for (int note = base; note < std::min (128, base + 12); ++note)
                    rig.noteOn (note);
                rig.renderBlock (held, left.data(), right.data());
                check();

                for (int note = base; note < std::min (128, base + 12); ++note)
                    rig.noteOff (note);
                rig.renderBlock (held, left.data(), right.data());
                check();
            }

            // And the long tail into silence.
            for (int i = 0; i < 10; ++i)
            {
                rig.renderBlock (held, left.data(), right.data());
                check();
            }

            EXPECT_EQ (0, bad) << setting.what << " at " << rate;
        }
    }
}

//==============================================================================
// A new sample rate must not disturb what comes after it.

TEST (SynthEngineRateChange, AChordRightAfterARateChangeGetsOneVoicePerNote)
{
    for (const bool changeRate : { false, true })
    {
        test::EngineRig rig;
        if (changeRate)
        {
            const juce::ScopedLock sl (rig.lock);
            rig.engine.setSampleRate (96000.0f);
        }

        for (int note : { 60, 64, 67 })
            rig.noteOn (note);

        // Voices 0, 1 and 2 play the chord; the others still owe the one
        // silent sample that a rate set-up gives every voice.
        const auto& voices = rig.engine.getVoiceManager();
        // All 12 slots are checked, including those past the default voice count.
        for (int v = 0; v < 12; ++v)
        {
            EXPECT_EQ (v < 3, voices.getVoice (v).gate) << v << (changeRate ? " after a rate change" : " fresh engine");
            // Before any render, no voice counts as silent yet, whether or not the rate changed.
            EXPECT_FALSE (voices.getVoice (v).isSilent()) << v;
        }

        // After one sample the unused voices 3 to 11 have rendered their silent sample.
        rig.renderBlock (1);
        for (int v = 3; v < 12; ++v)
            EXPECT_TRUE (voices.getVoice (v).isSilent()) << v;
    }
}

TEST (SynthEngineRateChange, AFreeRunningArpeggiatorKeepsItsTempoAtTheNewRate)
{
    test::EngineRig rig (44100.0f);
    // Value 1 in free mode is 25 steps a second.
    rig.set (ParameterIds::arprate, 1.0f); // 25 steps per second
    {
        const juce::ScopedLock sl (rig.lock);
        rig.engine.setSampleRate (48000.0f);
    }

    // The increment is recomputed for 48000, so the step rate stays at 25 a second.
    EXPECT_DOUBLE_EQ (25.0 / 48000.0, rig.engine.getArpeggiator().getClock().getIncrement());
}

TEST (SynthEngineRateChange, MidiLearnStillSeesTheUsersLastParameter)
{
    test::EngineRig rig;
    rig.set (ParameterIds::filtercutoff, 0.4f);
    {
        const juce::ScopedLock sl (rig.lock);
        rig.engine.setSampleRate (96000.0f);
    }

    // The rate change does not replace the id of the user's last changed parameter.
    EXPECT_EQ (juce::String ("filtercutoff"), rig.engine.getLastChangedParameterId());
}

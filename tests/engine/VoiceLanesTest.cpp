// The SIMD voice lanes against the scalar voices: a long, varied performance
// rendered through both, compared sample by sample, bit for bit, on every
// instruction set this machine runs.

#include "harness/EngineRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

using namespace harlune;
using harlune::test::EngineRig;

namespace
{
constexpr float startRate = 48000.0f;

struct TimedEvent
{
    int sample;
    std::function<void (EngineRig&)> apply;
};

void setNormalised (EngineRig& rig, const juce::String& id, float value)
{
    rig.parameter (id).setValueNotifyingHost (value);
}

/** About 14 s: chords past twelve voices with stealing, notes 0 and 127,
        every parameter moved (again and again), all three glide modes, the
        arpeggiator, pitch bend, the sustain pedal, full resonance and three
        sample-rate changes. Built from a fixed seed, so every run is the
        same. */
std::vector<TimedEvent> performance (EngineRig& layout)
{
    std::vector<TimedEvent> events;
    std::mt19937 random (20261214u);
    const auto uniform = [&random] (float low, float high)
    { return low + (high - low) * (float) (random() & 0xFFFFFF) / (float) 0x1000000; };
    const auto pick = [&random] (int count)
    { return (int) (random() % (std::uint32_t) count); };

    std::vector<juce::String> ids;
    for (juce::HashMap<juce::String, ParameterStore::Parameter*>::Iterator i (layout.store.parametersById); i.next();)
        ids.push_back (i.getKey());
    std::sort (ids.begin(), ids.end());

    const auto at = [] (double seconds)
    { return (int) (seconds * startRate); };
    const auto set = [&events] (int sample, const char* id, float normalised)
    { events.push_back ({ sample, [=] (EngineRig& r)
                          { setNormalised (r, id, normalised); } }); };
    const auto noteOn = [&events] (int sample, int note, float velocity)
    { events.push_back ({ sample, [=] (EngineRig& r)
                          { r.engine.noteOn (note, velocity); } }); };
    const auto noteOff = [&events] (int sample, int note)
    { events.push_back ({ sample, [=] (EngineRig& r)
                          { r.engine.noteOff (note); } }); };

    // A rich patch to start with: every oscillator, resonance, envelope
    // on the filter, LFO on pitch, filter and pulse width, both choruses.
    for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
             { "maxpoly", 1.0f }, { "dcosawenabled", 1.0f }, { "dcopulseenabled", 1.0f }, { "dcosuboscenabled", 1.0f }, { "dcosuboscvolume", 0.7f }, { "dcopwmmode", 1.0f }, { "dcopwmvalue", 0.6f }, { "dconoisevolume", 0.2f }, { "dcolfovalue", 0.3f }, { "filtercutoff", 0.4f }, { "filterresonance", 0.8f }, { "filterenvelopevalue", 0.7f }, { "filtermodulationvalue", 0.4f }, { "filterkeyboardvalue", 0.6f }, { "adsrattack", 0.1f }, { "adsrdecay", 0.5f }, { "adsrsustain", 0.6f }, { "adsrrelease", 0.3f }, { "chorus1enable", 1.0f }, { "chorus2enable", 1.0f }, { "controlvelocityenvelope", 0.5f }, { "lforate", 0.6f } })
        set (0, id, value);

    // Chords of fourteen notes, so voices are stolen, including the
    // extremes of the MIDI range.
    for (int chord = 0; chord < 6; ++chord)
    {
        const int start = at (0.05 + 0.8 * chord);
        for (int i = 0; i < 14; ++i)
        {
            const int note = i == 0 ? 0 : i == 13 ? 127
                                                  : 24 + pick (80);
            noteOn (start + i * 37, note, uniform (0.1f, 1.0f));
            noteOff (start + at (0.3 + uniform (0.0f, 0.4f)), note);
        }
    }

    // Scattered single notes over the whole performance.
    for (int i = 0; i < 160; ++i)
    {
        const int start = at (uniform (0.0f, 13.5f));
        const int note = pick (128);
        noteOn (start, note, uniform (0.0f, 1.0f));
        noteOff (start + at (uniform (0.01f, 0.6f)), note);
    }

    // Every parameter, many times, at random values; a few are kept out
    // of the random moves because they end the performance (panic) or
    // are played below on purpose.
    for (int i = 0; i < 900; ++i)
    {
        const auto& id = ids[(size_t) pick ((int) ids.size())];
        if (id == "panic" || id == "arpenabled" || id == "maxpoly" || id == "portamentomode")
            continue;
        const auto sample = at (uniform (0.0f, 13.8f));
        events.push_back ({ sample, [id, v = uniform (0.0f, 1.0f)] (EngineRig& r)
                            { setNormalised (r, id, v); } });
    }

    for (int i = 0; i < 40; ++i)
        events.push_back ({ at (uniform (0.0f, 13.8f)), [v = uniform (-1.0f, 1.0f)] (EngineRig& r)
                            { r.engine.getParams().pitchBend = v; } });

    for (int i = 0; i < 12; ++i)
        events.push_back ({ at (uniform (0.0f, 13.8f)), [down = i % 2 == 0] (EngineRig& r)
                            { r.engine.getVoiceManager().setSustainPedal (down); } });

    // Polyphony, glide modes and full resonance at set times.
    set (at (1.0), "maxpoly", 1.0f);
    set (at (2.0), "portamentomode", 0.5f);
    set (at (2.0), "portamentointensity", 0.5f);
    set (at (3.0), "portamentopoly", 1.0f);
    set (at (3.5), "portamentomode", 1.0f);
    set (at (4.0), "filterresonance", 1.0f);
    set (at (4.5), "maxpoly", 0.3f);
    set (at (5.0), "portamentomode", 0.0f);
    set (at (5.2), "maxpoly", 1.0f);

    // The arpeggiator over held keys, then off again.
    set (at (6.0), "arpenabled", 1.0f);
    set (at (6.0), "arprate", 0.8f);
    for (const int note : { 40, 47, 52, 59 })
    {
        noteOn (at (6.01), note, 0.9f);
        noteOff (at (7.5), note);
    }
    set (at (7.6), "arpenabled", 0.0f);
    set (at (7.8), "panic", 1.0f);
    set (at (7.81), "panic", 0.0f);

    // Sample-rate changes while notes sound.
    for (const auto& [seconds, rate] : { std::pair { 8.5, 44100.0f }, { 10.0, 96000.0f }, { 12.0, 22050.0f } })
        events.push_back ({ at (seconds), [rate] (EngineRig& r)
                            { r.engine.setSampleRate (rate); } });

    std::stable_sort (events.begin(), events.end(), [] (const TimedEvent& a, const TimedEvent& b)
                      { return a.sample < b.sample; });
    return events;
}

constexpr int performanceLength = (int) (14.0f * startRate);

std::vector<float> render (bool scalar, const std::vector<TimedEvent>& events)
{
    EngineRig rig (startRate);
    rig.engine.getParams().referenceRendering = scalar;

    std::vector<float> out ((size_t) performanceLength * 2);
    const juce::ScopedLock sl (rig.lock);
    size_t next = 0;

    for (int i = 0; i < performanceLength; ++i)
    {
        while (next < events.size() && events[next].sample <= i)
            events[next++].apply (rig);

        rig.engine.renderSample (&out[(size_t) (2 * i)], &out[(size_t) (2 * i + 1)]);

        if ((i & 1023) == 1023)
        {
            rig.midiOut.events.clear();
            rig.midiOut.samplePosition = 0;
        }
    }

    return out;
}

/** The index of the first sample whose bits differ, or -1. */
int firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            return (int) i;
    return -1;
}

/** Runs check once for every target this machine runs, with that target
        forced for every engine built meanwhile; the portable one runs its
        kernels too, which the engine would leave to the scalar voices. */
void forEachTarget (const std::function<void (LaneTarget)>& check)
{
    const int available = VoiceLanes::availableTargets();
    const bool portableBefore = VoiceLanes::runPortableKernels (true);

    for (int t = 0; t < numLaneTargets; ++t)
    {
        if ((available & (1 << t)) == 0)
            continue;

        const int previous = VoiceLanes::forceTarget (t);
        EngineRig rig;
        EXPECT_TRUE (rig.engine.getVoiceManager().getLanes().rendersInLanes()) << VoiceLanes::targetName ((LaneTarget) t);
        check ((LaneTarget) t);
        VoiceLanes::forceTarget (previous);
    }

    VoiceLanes::runPortableKernels (portableBefore);
}
}

TEST (VoiceLanes, EveryTargetRendersTheScalarVoicesBitForBit)
{
    EngineRig layout;
    const auto events = performance (layout);
    const auto reference = render (true, events);

    // The performance must really sound, or the comparison proves little.
    const auto loud = std::count_if (reference.begin(), reference.end(), [] (float x)
                                     { return std::abs (x) > 0.01f; });
    EXPECT_GT (loud, performanceLength / 2);

    ASSERT_NE (VoiceLanes::availableTargets() & 1, 0) << "the portable target is always there";

    forEachTarget ([&] (LaneTarget t)
                   {
                       const auto lanes = render (false, events);
                       const int at = firstDifference (reference, lanes);
                       EXPECT_EQ (at, -1) << VoiceLanes::targetName (t) << ": first difference at sample " << at / 2
                                          << (at % 2 == 0 ? " left: " : " right: ") << (at >= 0 ? lanes[(size_t) at] : 0.0f)
                                          << " instead of " << (at >= 0 ? reference[(size_t) at] : 0.0f); });
}

TEST (VoiceLanes, AForcedTargetIsUsedAndTheBestOtherwise)
{
    const int available = VoiceLanes::availableTargets();

    for (int t = 0; t < numLaneTargets; ++t)
    {
        if ((available & (1 << t)) == 0)
            continue;

        const int previous = VoiceLanes::forceTarget (t);
        EngineRig rig;
        const auto& lanes = rig.engine.getVoiceManager().getLanes();
        EXPECT_EQ ((int) lanes.getTarget(), t);
        EXPECT_EQ (lanes.rendersInLanes(), t != (int) LaneTarget::portable)
            << VoiceLanes::targetName ((LaneTarget) t) << ": the portable emulation leaves the voices to the scalar code";
        VoiceLanes::forceTarget (previous);
    }

    const int previous = VoiceLanes::forceTarget (-1);
    {
        EngineRig rig;
        EXPECT_EQ ((int) rig.engine.getVoiceManager().getLanes().getTarget(), 31 - __builtin_clz ((unsigned) available));
    }
    VoiceLanes::forceTarget (previous);
}

namespace
{
struct RestCase
{
    const char* name;
    std::function<void (EngineRig&)> duringRest;
};

/** A note, five seconds of rest (long enough to settle), something done
        while at rest, more rest, then the next note. Records whether the
        engine was skipping at the end of each rest. */
std::vector<float> renderAroundRest (bool reference, const RestCase& c, std::vector<bool>& atRest)
{
    EngineRig rig (startRate);
    rig.engine.getParams().referenceRendering = reference;
    rig.set ("chorus1enable", 0.0f);
    rig.set ("chorus2enable", 0.0f);
    rig.set ("filterresonance", 0.7f);
    rig.set ("adsrrelease", 0.2f);

    std::vector<float> out;
    const auto render = [&] (double seconds)
    {
        std::vector<float> left ((size_t) (seconds * startRate)), right (left.size());
        rig.renderBlock ((int) left.size(), left.data(), right.data());
        for (size_t i = 0; i < left.size(); ++i)
        {
            out.push_back (left[i]);
            out.push_back (right[i]);
        }
    };

    rig.noteOn (60, 0.8f);
    render (0.3);
    rig.noteOff (60);
    render (5.0);
    atRest.push_back (rig.engine.isAtRest());

    {
        const juce::ScopedLock sl (rig.lock);
        c.duringRest (rig);
    }

    render (5.0);
    atRest.push_back (rig.engine.isAtRest());
    rig.noteOn (64, 0.6f);
    render (1.0);
    return out;
}
}

TEST (VoiceLanes, TheFirstNoteAfterRestSoundsAsWithoutTheSkip)
{
    const RestCase cases[] = {
        { "nothing", [] (EngineRig&) {} },
        { "volume moved", [] (EngineRig& r)
          { r.set ("volume", 0.3f); } },
        { "high-pass moved", [] (EngineRig& r)
          { r.set ("hpfvalue", 0.6f); } },
        { "chorus on", [] (EngineRig& r)
          { r.set ("chorus2enable", 1.0f); } },
        { "new sample rate", [] (EngineRig& r)
          { r.engine.setSampleRate (44100.0f); } },
        { "pitch bend", [] (EngineRig& r)
          { r.engine.getParams().pitchBend = 0.5f; } },
    };

    for (const auto& c : cases)
    {
        std::vector<bool> referenceAtRest, atRest;
        const auto reference = renderAroundRest (true, c, referenceAtRest);
        const auto skipped = renderAroundRest (false, c, atRest);

        EXPECT_EQ (firstDifference (reference, skipped), -1) << c.name;
        EXPECT_FALSE (referenceAtRest[0]) << "the reference never skips";
        EXPECT_TRUE (atRest[0]) << c.name << ": five seconds after the release the engine should be at rest";
        EXPECT_EQ ((bool) atRest[1], std::string (c.name) != "chorus on") << c.name << ": a running chorus never settles";
    }
}

TEST (VoiceLanes, AbsurdPitchesGiveTheScalarVoicesSamples)
{
    // Tuning entries far outside the audible range drive the 2^x
    // approximations and the integer truncations outside their usual range
    // (the lanes take a scalar fall-back there). Each plays beside two
    // ordinary notes. Once a voice's state is no longer a number, its NaNs
    // may differ in payload, so two NaNs count as equal; every other sample
    // must match bit for bit.
    const float absurdPitches[] = { 140.0f, -140.0f, 300.0f, -300.0f, 5000.0f, -5000.0f, 1.0e6f };

    for (const float absurd : absurdPitches)
    {
        const auto play = [absurd] (bool reference)
        {
            EngineRig rig (startRate);
            rig.engine.getParams().referenceRendering = reference;
            rig.set ("filterkeyboardvalue", 1.0f);
            rig.engine.getParams().tuningTable[60] = absurd;

            for (const int note : { 48, 55, 60 })
                rig.noteOn (note, 0.7f);

            std::vector<float> left (12000);
            rig.renderBlock ((int) left.size(), left.data());
            return left;
        };

        const auto reference = play (true);

        forEachTarget ([&] (LaneTarget t)
                       {
                           const auto lanes = play (false);

                           for (size_t i = 0; i < reference.size(); ++i)
                           {
                               const bool same = std::memcmp (&reference[i], &lanes[i], sizeof (float)) == 0
                                                 || (std::isnan (reference[i]) && std::isnan (lanes[i]));
                               ASSERT_TRUE (same) << "pitch " << absurd << ", " << VoiceLanes::targetName (t) << ": sample " << i
                                                  << " is " << lanes[i] << " instead of " << reference[i];
                           } });
    }
}

TEST (VoiceLanes, AVoiceSoundingAloneOrInCompanyKeepsEverySample)
{
    // One voice sounding alone plays the scalar code; a second joining moves
    // both into the lanes, and its end hands the first back. A held note
    // with short stabs beside it crosses that border both ways many times,
    // mid-note, with the filter, envelopes and oscillators in motion.
    const auto play = [] (bool reference)
    {
        EngineRig rig (startRate);
        rig.engine.getParams().referenceRendering = reference;
        rig.set ("filterresonance", 0.8f);
        rig.set ("filterenvelopevalue", 0.6f);
        rig.set ("dcosuboscenabled", 1.0f);
        rig.set ("dcolfovalue", 0.3f);
        rig.set ("adsrrelease", 0.05f);

        std::vector<float> left (48000);
        int done = 0;
        const auto renderTo = [&] (int end)
        {
            rig.renderBlock (end - done, left.data() + done);
            done = end;
        };

        rig.noteOn (45, 0.9f);
        renderTo (1000);

        for (int stab = 0; stab < 12; ++stab)
        {
            rig.noteOn (57 + stab, 0.5f);
            renderTo (done + 700 + 53 * stab);
            rig.noteOff (57 + stab);
            renderTo (done + 2500);
        }

        rig.noteOff (45);
        renderTo ((int) left.size());
        return left;
    };

    const auto reference = play (true);

    forEachTarget ([&] (LaneTarget t)
                   { EXPECT_EQ (firstDifference (reference, play (false)), -1) << VoiceLanes::targetName (t); });
}

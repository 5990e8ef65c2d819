/*
 * Tests a single Voice on its own: its construction values, pitch from the tuning table, glide and
 * retrigger by portamento mode, MIDI output, when it counts as silent or free, envelope and filter
 * arithmetic, sample-rate changes and recovery from broken state. Each test builds its own
 * PlayableParams, so state the params hold, such as the shared cutoff smoother and the voice
 * tunings, starts fresh every time. takeEvents reads the MIDI buffer as raw bytes and empties it,
 * so each check sees only new events. playAndSilence and renderToDecay bring a voice to a known
 * point before the behaviour under test.
 */
#include "engine/Voice.h"

#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace harlune;
using harlune::testing::PlayableParams;
using harlune::testing::renderOnce;
using harlune::testing::renderUntilSilent;

namespace
{
constexpr float rate = 44100.0f;

struct MidiEvent
{
    // Raw status, two data bytes and the sample position, compared field by field so whole vectors
    // of events can be checked with EXPECT_EQ.
    int status, data1, data2, position;

    bool operator== (const MidiEvent& other) const
    {
        return status == other.status && data1 == other.data1 && data2 == other.data2 && position == other.position;
    }
};

std::ostream& operator<< (std::ostream& os, const MidiEvent& e)
{
    // Status in hex so note-on and note-off show as 90 and 80 in failure messages.
    return os << "{" << std::hex << e.status << std::dec << " " << e.data1 << " " << e.data2 << " @" << e.position << "}";
}

/** The buffer's events as raw bytes, then empties it. */
std::vector<MidiEvent> takeEvents (MidiOutBuffer& out)
{
    std::vector<MidiEvent> events;

    for (const auto meta : out.events)
    {
        // Only the first three bytes are read, which is what the note-on and note-off messages
        // these tests expect carry.
        const auto* data = meta.data;
        events.push_back ({ data[0], data[1], data[2], meta.samplePosition });
    }

    // Cleared so each call returns only what was written since the last one.
    out.events.clear();
    return events;
}

/** A voice that has played and fully released a note, so it is silent. */
void playAndSilence (Voice& voice, int note)
{
    voice.noteOn (note, 1.0f);

    for (int i = 0; i < 200; ++i)
        renderOnce (voice);

    voice.noteOff();
    // An ASSERT here returns from this helper only; callers carry on unless they check for fatal
    // failures.
    ASSERT_TRUE (renderUntilSilent (voice));
}

void renderToDecay (Voice& voice)
{
    // Capped at 1000 samples so an envelope that never reaches decay fails the assert below
    // instead of looping.
    for (int i = 0; i < 1000 && voice.adsr.stage != Adsr::Stage::Decay; ++i)
        renderOnce (voice);

    ASSERT_EQ (Adsr::Stage::Decay, voice.adsr.stage);
}
}

//==============================================================================
TEST (Voice, SpreadOfTheFirstTwoVoicesMatchesTheReference)
{
    PlayableParams fixture;

    // The spread must not depend on what the thread drew before.
    randomSeed (12345);
    // Seeded and drawn from once, so the two constructors below consume the same part of the
    // stream on every run.
    randomNext();

    const Voice voice0 (rate, &fixture.params, 0, false);
    const Voice voice1 (rate, &fixture.params, 1, false);

    // The reference figures have six or eight significant digits.
    constexpr float digits6 = 5e-7f;

    // pitchSpread is the same for both voices while the three envelope spreads differ; digits6 is
    // half a unit in the sixth decimal, the precision of those figures.
    EXPECT_FLOAT_EQ (0.99995512f, voice0.pitchSpread);
    EXPECT_NEAR (0.973557f, voice0.attackSpread, digits6);
    EXPECT_NEAR (1.059261f, voice0.decaySpread, digits6);
    EXPECT_NEAR (0.829749f, voice0.releaseSpread, digits6);

    EXPECT_FLOAT_EQ (0.99995512f, voice1.pitchSpread);
    EXPECT_NEAR (1.006359f, voice1.attackSpread, digits6);
    EXPECT_NEAR (0.877322f, voice1.decaySpread, digits6);
    EXPECT_NEAR (1.123496f, voice1.releaseSpread, digits6);
}

TEST (Voice, StartsUnheldOnNote60WithTheGlideAt42)
{
    PlayableParams fixture;
    const Voice voice (rate, &fixture.params, 3, false);

    EXPECT_FALSE (voice.gate);
    EXPECT_FALSE (voice.sustained);
    EXPECT_EQ (60, voice.lastNote);
    EXPECT_EQ (0.0f, voice.notePitch);
    EXPECT_EQ (0.0f, voice.velocity);
    EXPECT_EQ (42.0f, voice.glide.value);
    EXPECT_EQ (0.9997002f, voice.dcBlocker.coefficient);
    EXPECT_EQ (Adsr::Stage::Attack, voice.adsr.stage);
    EXPECT_FALSE (voice.isSilent()) << "counts as sounding until its first rendered sample";
    EXPECT_TRUE (voice.isFree()) << "but a first note may take it";
}

TEST (Voice, VoicesSixApartShareATuning)
{
    PlayableParams fixture;
    std::vector<std::unique_ptr<Voice>> voices;

    for (int i = 0; i < 12; ++i)
        voices.push_back (std::make_unique<Voice> (rate, &fixture.params, i, false));

    for (int i = 0; i < 6; ++i)
    {
        // Voice i and voice i + 6 both hold tuning i, so voice 8 uses tuning 2 and voice 7 tuning
        // 1, as later tests rely on.
        EXPECT_EQ (&(*fixture.params.voiceTunings)[i], &voices[(size_t) i]->getTuning());
        EXPECT_EQ (&voices[(size_t) i]->getTuning(), &voices[(size_t) i + 6]->getTuning());
        // Neighbouring tunings are distinct, including voice 5 against voice 0 where the index
        // wraps.
        EXPECT_NE (&voices[(size_t) i]->getTuning(), &voices[(size_t) (i + 1) % 6]->getTuning());
    }
}

TEST (Voice, PitchComesFromTheTuningTableDetuneAndSpread)
{
    PlayableParams fixture;
    fixture.params.tuningTable[69] = 69.25f;
    (*fixture.params.voiceTunings)[2].detuneOffset = 0.5f;

    // Voice 8 takes tuning 2, whose detune of 0.5 is added to the table's 69.25.
    Voice voice (rate, &fixture.params, 8, false);
    voice.noteOn (69, 1.0f);
    renderOnce (voice);

    // notePitch keeps the table value alone; detune and spread enter only the oscillator
    // frequency.
    EXPECT_EQ (69.25f, voice.notePitch);

    // With a spread of exactly 1 this would be 69.75: 440 × 2^(0.75/12) ≈ 459.5 Hz. The real
    // spread moves it slightly, so the expectation recomputes it with the same fastPow2.
    const float pitch = (69.25f + 0.5f) * voice.pitchSpread;
    EXPECT_EQ (440.0f * fastPow2 ((pitch - 69.0f) / 12.0f), voice.dco.getFrequency());
}

TEST (Voice, NotesBeyondTheTableContinueInSemitonesFromItsEnds)
{
    PlayableParams fixture;
    fixture.params.tuningTable[0] = 0.5f;
    fixture.params.tuningTable[127] = 126.0f;
    Voice voice (rate, &fixture.params, 0, false);

    // 139 lies 12 above the table's end, so the pitch is 126 + 12 = 138; the raw note is still
    // kept as lastNote.
    voice.noteOn (139, 1.0f);
    EXPECT_EQ (138.0f, voice.notePitch);
    EXPECT_EQ (139, voice.lastNote);

    // -12 lies 12 below note 0: 0.5 − 12 = -11.5.
    voice.noteOn (-12, 1.0f);
    EXPECT_EQ (-11.5f, voice.notePitch);
}

//==============================================================================
TEST (Voice, NeverUsedVoiceGlidesFrom42InAlwaysMode)
{
    PlayableParams fixture;
    // Mode 2 glides even on an unheld voice, unlike mode 1 in the legato test below.
    fixture.params.portamentoMode = 2.0f;
    Voice voice (rate, &fixture.params, 0, false);

    voice.noteOn (60, 1.0f);
    EXPECT_EQ (42.0f, voice.glide.value);

    renderOnce (voice);
    EXPECT_GT (voice.glide.value, 42.0f);
    EXPECT_LT (voice.glide.value, 42.001f);
    // Note 42 is about 440 × 2^(−27/12) ≈ 92.5 Hz and note 60 about 261.6 Hz, so staying under 93
    // shows the voice sounds at the glide's start.
    EXPECT_LT (voice.dco.getFrequency(), 93.0f) << "sounds near 42, not at 60";
}

TEST (Voice, SilentVoiceGlidesFromWhereItsLastNoteLeftIt)
{
    PlayableParams fixture;
    Voice voice (rate, &fixture.params, 0, false);
    playAndSilence (voice, 60);

    fixture.params.portamentoMode = 2.0f;
    voice.noteOn (72, 1.0f);
    // playAndSilence left the glide at 60, and a silent voice keeps it there for the next glide.
    EXPECT_EQ (60.0f, voice.glide.value);

    renderOnce (voice);
    EXPECT_GT (voice.glide.value, 60.0f);
    EXPECT_LT (voice.glide.value, 60.001f);
}

TEST (Voice, LegatoModeJumpsForANoteOnAnUnheldVoice)
{
    PlayableParams fixture;
    fixture.params.portamentoMode = 1.0f;
    Voice voice (rate, &fixture.params, 0, false);
    playAndSilence (voice, 48);

    // Mode 1 glides only between held notes; on this released voice the glide jumps to 60 and the
    // envelope restarts.
    voice.noteOn (60, 1.0f);
    EXPECT_EQ (60.0f, voice.glide.value);
    EXPECT_EQ (Adsr::Stage::Attack, voice.adsr.stage);
}

TEST (Voice, SecondNoteOnAHeldVoiceRetriggersOrGlidesByPortamentoMode)
{
    struct Case
    {
        float mode;
        bool arpEnabled;
        bool heldByPedalOnly;
        bool retriggers;
        bool jumps;
    };

    // Columns are mode, arpeggiator, held only by the pedal, retrigger expected, jump expected.
    // Mode 0 always retriggers and jumps; in modes 1 and 2 a held voice keeps its envelope and
    // glides, unless the arpeggiator is on, which retriggers but still glides. A voice held only
    // by the pedal counts as held.
    const Case cases[] = {
        { 0.0f, false, false, true, true },
        { 0.0f, true, false, true, true },
        { 1.0f, false, false, false, false },
        { 1.0f, false, true, false, false },
        { 1.0f, true, false, true, false },
        { 2.0f, false, false, false, false },
        { 2.0f, false, true, false, false },
        { 2.0f, true, false, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "mode " << c.mode << " arp " << c.arpEnabled << " pedal " << c.heldByPedalOnly);

        PlayableParams fixture;
        fixture.params.portamentoMode = c.mode;
        fixture.params.arpEnabled = c.arpEnabled;
        Voice voice (rate, &fixture.params, 0, false);

        voice.noteOn (60, 1.0f);
        renderToDecay (voice);

        if (c.heldByPedalOnly)
        {
            // Pedal on, then gate closed: the voice is held by the pedal alone.
            voice.sustained = true;
            voice.noteOff();
            renderOnce (voice);
        }

        const float glideBefore = voice.glide.value;
        voice.noteOn (64, 0.5f);

        // Velocity changes only on a retrigger, so a glide keeps the first note's 1.0; notePitch,
        // gate and lastNote follow the new note in every case.
        EXPECT_EQ (c.retriggers ? Adsr::Stage::Attack : Adsr::Stage::Decay, voice.adsr.stage);
        EXPECT_EQ (c.retriggers ? 0.5f : 1.0f, voice.velocity);
        EXPECT_EQ (c.jumps ? 64.0f : glideBefore, voice.glide.value);
        EXPECT_EQ (64.0f, voice.notePitch);
        EXPECT_TRUE (voice.gate);
        EXPECT_EQ (64, voice.lastNote);
    }
}

//==============================================================================
TEST (Voice, MidiVoiceWritesItsNotesAtTheCurrentPosition)
{
    PlayableParams fixture;
    MidiOutBuffer& out = fixture.midiOut;
    // The last argument makes this a MIDI voice, one that writes its notes to the fixture's
    // buffer.
    Voice voice (rate, &fixture.params, 0, true);

    // Events are stamped with the buffer's samplePosition at the time of the call.
    out.samplePosition = 17;
    voice.noteOn (60, 1.0f);
    EXPECT_EQ ((std::vector<MidiEvent> { { 0x90, 60, 127, 17 } }), takeEvents (out));

    // A gated voice ends its previous note before the new one.
    out.samplePosition = 40;
    voice.noteOn (64, 0.5f);
    // The note-off uses velocity 127; the new note's 0.5 gives 63.
    EXPECT_EQ ((std::vector<MidiEvent> { { 0x80, 60, 127, 40 }, { 0x90, 64, 63, 40 } }), takeEvents (out));

    voice.noteOff();
    EXPECT_EQ ((std::vector<MidiEvent> { { 0x80, 64, 127, 40 } }), takeEvents (out));

    voice.noteOff();
    EXPECT_TRUE (takeEvents (out).empty()) << "an ungated voice has no note to end";

    // A released voice starts its note without a note-off.
    voice.noteOn (67, 0.0f);
    EXPECT_EQ ((std::vector<MidiEvent> { { 0x90, 67, 0, 40 } }), takeEvents (out));
}

TEST (Voice, MidiVelocityByteIsTheTruncatedScaledVelocity)
{
    struct Case
    {
        float velocity;
        int byte;
    };

    // 0.5 × 127 = 63.5 gives 63 and 0.999 × 127 = 126.873 gives 126: truncated, not rounded.
    for (const auto c : { Case { 1.0f, 127 }, Case { 0.5f, 63 }, Case { 0.999f, 126 }, Case { 0.0f, 0 }, Case { 1.0f / 127.0f, 1 } })
    {
        PlayableParams fixture;
        Voice voice (rate, &fixture.params, 0, true);
        voice.noteOn (72, c.velocity);

        const auto events = takeEvents (fixture.midiOut);
        ASSERT_EQ (1u, events.size());
        EXPECT_EQ (c.byte, events[0].data2) << "velocity " << c.velocity;
    }
}

TEST (Voice, OnlyMidiVoicesAndMidiNotesAreWritten)
{
    PlayableParams fixture;
    Voice silentOnMidi (rate, &fixture.params, 0, false);
    silentOnMidi.noteOn (60, 1.0f);
    silentOnMidi.noteOn (62, 1.0f);
    silentOnMidi.noteOff();
    // A voice built without MIDI writes nothing for note-ons, a retrigger or a note-off.
    EXPECT_TRUE (takeEvents (fixture.midiOut).empty());

    // The arpeggiator's octaves can leave the MIDI range: such a note sounds
    // but cannot be sent, and neither can its note-off.
    Voice arpVoice (rate, &fixture.params, 0, true);
    arpVoice.noteOn (140, 1.0f);
    arpVoice.noteOn (60, 1.0f);
    // Note 140 wrote nothing, and 60, taking over from it, writes no note-off for it.
    EXPECT_EQ ((std::vector<MidiEvent> { { 0x90, 60, 127, 0 } }), takeEvents (fixture.midiOut));
    arpVoice.noteOn (-5, 1.0f);
    arpVoice.noteOff();
    // Note -5 replacing 60 ends 60 with a note-off but is not itself sent, so its own note-off is
    // not either.
    EXPECT_EQ ((std::vector<MidiEvent> { { 0x80, 60, 127, 0 } }), takeEvents (fixture.midiOut));
}

//==============================================================================
TEST (Voice, GateVcaFallsSilent69SamplesAfterTheGateClosesWhileTheEnvelopeStillReleases)
{
    PlayableParams fixture;
    // A long release, so the envelope is still releasing when the gate VCA has closed.
    fixture.params.release = 1.0f;
    Voice voice (rate, &fixture.params, 0, false);

    voice.noteOn (60, 1.0f);

    for (int i = 0; i < 100; ++i)
        renderOnce (voice);

    // After 100 samples the gate envelope is fully open, so the fade below starts from 1.
    ASSERT_EQ (1.0f, voice.gateEnvelope.level);
    voice.noteOff();

    for (int i = 0; i < 68; ++i)
        renderOnce (voice);

    // Sounding after 68 samples of fade, silent after the 69th.
    EXPECT_FALSE (voice.isSilent());
    renderOnce (voice);
    EXPECT_TRUE (voice.isSilent());
    EXPECT_EQ (Adsr::Stage::Release, voice.adsr.stage);

    // Silent voices add nothing.
    float left = 0.25f;
    float right = -0.25f;
    // render returns false when neither gate nor pedal holds the voice, and leaves the outputs
    // untouched.
    EXPECT_FALSE (voice.render (left, right));
    EXPECT_EQ (0.25f, left);
    EXPECT_EQ (-0.25f, right);
}

TEST (Voice, EnvelopeVcaSoundsUntilTheEnvelopeEndsAndThen69SamplesMore)
{
    PlayableParams fixture;
    fixture.params.vcaEnvelope = true;
    // Zero release, so the envelope ends soon after the note-off and the 69-sample tail is easy to
    // count.
    fixture.params.release = 0.0f;
    Voice voice (rate, &fixture.params, 0, false);

    voice.noteOn (60, 1.0f);
    renderToDecay (voice);
    voice.noteOff();

    // Counts the samples from the one on which the envelope ends.
    int closing = 0;

    for (int i = 0; i < 1000 && ! voice.isSilent(); ++i)
    {
        if (! voice.adsr.isIdle())
        {
            ASSERT_EQ (1.0f, voice.gateEnvelope.level) << "fully open while the envelope runs";
        }

        renderOnce (voice);

        if (voice.adsr.isIdle())
            ++closing;
    }

    EXPECT_TRUE (voice.isSilent());
    EXPECT_EQ (69, closing);
}

TEST (Voice, SustainPedalKeepsAReleasedVoiceInItsDecay)
{
    PlayableParams fixture;
    Voice voice (rate, &fixture.params, 0, false);

    voice.noteOn (60, 1.0f);
    renderToDecay (voice);

    voice.sustained = true;
    voice.noteOff();

    for (int i = 0; i < 500; ++i)
    {
        float left = 0.0f, right = 0.0f;
        // render reports held every sample while the pedal keeps the voice, even though its gate
        // is closed.
        ASSERT_TRUE (voice.render (left, right)) << "held by the pedal";
    }

    EXPECT_EQ (Adsr::Stage::Decay, voice.adsr.stage);
    EXPECT_EQ (1.0f, voice.gateEnvelope.level);

    voice.sustained = false;
    float left = 0.0f, right = 0.0f;
    // Lifting the pedal: the very next sample reports unheld and moves the envelope into release.
    EXPECT_FALSE (voice.render (left, right));
    EXPECT_EQ (Adsr::Stage::Release, voice.adsr.stage);
}

TEST (Voice, SilentVoiceHeldByThePedalReportsHeldWithoutTickingItsEnvelope)
{
    PlayableParams fixture;
    fixture.params.release = 0.0f;
    Voice voice (rate, &fixture.params, 0, false);
    playAndSilence (voice, 60);

    for (int i = 0; i < 1000 && ! voice.adsr.isIdle(); ++i)
        renderOnce (voice);

    ASSERT_TRUE (voice.adsr.isIdle());
    voice.sustained = true;
    // Sentinel: tickEnvelope records the attack time it used in lastAttack, so an unchanged -1
    // shows no tick happened.
    voice.adsr.lastAttack = -1.0f;

    float left = 0.0f, right = 0.0f;
    // The silent voice still reports held because of the pedal, and adds only silence.
    EXPECT_TRUE (voice.render (left, right));
    EXPECT_EQ (0.0f, left);
    EXPECT_EQ (-1.0f, voice.adsr.lastAttack) << "an idle envelope with the gate closed is not ticked";
}

TEST (Voice, EnvelopeTimesCarryTheSpreadAndTheVoiceTuning)
{
    PlayableParams fixture;
    auto& tuning = (*fixture.params.voiceTunings)[1];
    tuning.attackFactor = 1.5f;
    tuning.decayFactor = 0.75f;
    tuning.releaseFactor = 2.0f;
    fixture.params.attack = 0.2f;
    fixture.params.decay = 0.4f;
    fixture.params.release = 0.6f;

    // Voice 7 uses tuning 1; each time is the parameter × the voice's spread × the tuning factor,
    // e.g. release 0.6 × releaseSpread × 2.
    Voice voice (rate, &fixture.params, 7, false);
    voice.noteOn (60, 1.0f);
    voice.tickEnvelope();

    EXPECT_EQ (0.2f * voice.attackSpread * 1.5f, voice.adsr.lastAttack);
    EXPECT_EQ (0.4f * voice.decaySpread * 0.75f, voice.adsr.lastDecay);
    EXPECT_EQ (0.6f * voice.releaseSpread * 2.0f, voice.adsr.lastRelease);
}

TEST (Voice, NoteOnRetriggersAFinishedEnvelopeFromZero)
{
    PlayableParams fixture;
    Voice voice (rate, &fixture.params, 0, false);
    voice.noteOn (60, 1.0f);
    renderToDecay (voice);

    voice.adsr.stage = Adsr::Stage::Idle;
    voice.noteOn (62, 1.0f);
    EXPECT_EQ (0.0, voice.adsr.level);

    // A releasing envelope restarts its attack where it is.
    renderToDecay (voice);
    voice.noteOff();
    renderOnce (voice);
    const double releasing = voice.adsr.level;
    voice.noteOn (64, 1.0f);
    EXPECT_EQ (releasing, voice.adsr.level);
    EXPECT_EQ (Adsr::Stage::Attack, voice.adsr.stage);
}

//==============================================================================
TEST (Voice, FullResonanceNoteOnASilentVoicePreloadsTheFilter)
{
    struct Case
    {
        float resonance;
        bool silent;
        double state;
    };

    // Each case is resonance, whether the voice is silent at the note-on, and the value all four
    // filter stages should then hold. Only full resonance on a silent voice writes 0.2f into every
    // stage; a silent voice at 0.99 reads 0, and a sounding voice keeps what it had.
    for (const auto c : { Case { 1.0f, true, (double) 0.2f }, Case { 0.99f, true, 0.0 }, Case { 1.0f, false, -1.0 } })
    {
        PlayableParams fixture;
        fixture.params.resonance = c.resonance;
        Voice voice (rate, &fixture.params, 0, false);
        playAndSilence (voice, 48);

        if (! c.silent)
        {
            voice.noteOn (48, 1.0f);
            renderOnce (voice);
        }

        double before[4];

        for (int i = 0; i < 4; ++i)
            before[i] = voice.filter.getCore().getState (i);

        voice.noteOn (60, 0.5f);

        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (c.silent ? c.state : before[i], voice.filter.getCore().getState (i))
                << "resonance " << c.resonance << " silent " << c.silent << " state " << i;
    }
}

TEST (Voice, FilterCutoffFollowsBendLfoKeyEnvelopeAndVoiceOffset)
{
    struct Case
    {
        bool envelopePositive;
        float keyboardFollow;
        int note;
    };

    for (const auto c : { Case { true, 1.0f, 72 }, Case { false, 0.5f, 40 } })
    {
        PlayableParams fixture;
        SynthParams& p = fixture.params;
        p.cutoff = 0.3f;
        p.bendToFilter = 0.4f;
        p.pitchBend = -0.5f;
        p.filterLfoDepth = 0.7f;
        p.lfoFilterValue = 0.2f;
        p.keyboardFollow = c.keyboardFollow;
        p.velocityToEnvelope = 0.6f;
        p.filterEnvelopeDepth = 0.25f;
        p.filterEnvelopePositive = c.envelopePositive;
        p.resonance = 0.5f;

        Voice voice (rate, &p, 0, false);
        voice.noteOn (c.note, 0.8f);
        // Set after the note-on so the filter envelope term below uses a known level.
        voice.adsr.level = 0.625;

        Filter reference (rate);
        reference.setSampleRate (rate);

        const float co = 0.05f;
        const float cutoff = p.bendToFilter * p.pitchBend + p.cutoff;
        // For the first case: cutoff 0.4 × -0.5 + 0.3 = 0.1, then u = 0.14 + 0.1 + 0.05 + 12/180 ≈
        // 0.357 and e = (0.6 × 0.8 + 0.25) × 0.625 = 0.45625, so the filter runs at about 0.813;
        // the second case subtracts e instead.
        float u = p.filterLfoDepth * p.lfoFilterValue + cutoff + co + ((float) c.note - 60.0f) * p.keyboardFollow / 180.0f;
        const float e = (p.velocityToEnvelope * 0.8f + p.filterEnvelopeDepth) * 0.625f;
        u = c.envelopePositive ? u + e : u - e;

        for (int i = 0; i < 8; ++i)
        {
            float x = i == 0 ? 1.0f : 0.0f;
            float y = x;
            // An impulse through both filters, compared exactly over eight samples, so any
            // difference in the computed cutoff shows.
            voice.tickFilter (&x, co);
            reference.process (&y, u, p.resonance);
            ASSERT_EQ (y, x) << "sample " << i << " note " << c.note;
        }
    }
}

TEST (Voice, CutoffSmootherIsSharedAndAdvancesOncePerVoice)
{
    PlayableParams fixture;
    SynthParams& p = fixture.params;
    Voice a (rate, &p, 0, false);
    Voice b (rate, &p, 1, false);

    a.noteOn (60, 1.0f);
    EXPECT_FALSE (p.cutoffSmootherPrimed) << "a note without portamento makes the cutoff jump";

    float x = 0.0f;
    p.cutoff = 0.3f;
    // The first tick after the jump sets the smoother straight to the current 0.3.
    a.tickFilter (&x, 0.0f);
    EXPECT_TRUE (p.cutoffSmootherPrimed);
    EXPECT_EQ (0.3f, p.cutoffSmoother->getValue());

    p.cutoff = 0.9f;
    a.tickFilter (&x, 0.0f);
    // Two voices tick once each toward 0.9, so the shared smoother should match a fresh one moved
    // twice from 0.3.
    b.tickFilter (&x, 0.0f);

    OnePoleSmoother reference (rate, 1000.0f);
    reference.setValue (0.3f);
    reference.process (0.9f);
    EXPECT_EQ (reference.process (0.9f), p.cutoffSmoother->getValue());

    // Portamento notes leave the smoother running.
    p.portamentoMode = 1.0f;
    b.noteOn (64, 1.0f);
    EXPECT_TRUE (p.cutoffSmootherPrimed);
}

//==============================================================================
TEST (Voice, OutputIsMonoAndScaledByVelocitySensitivity)
{
    PlayableParams fixture;
    fixture.params.velocityToVolume = 1.0f;
    Voice quiet (rate, &fixture.params, 0, false);
    quiet.noteOn (60, 0.0f);

    for (int i = 0; i < 200; ++i)
    {
        float left = 0.0f, right = 0.0f;
        quiet.render (left, right);
        ASSERT_EQ (0.0f, left) << "full velocity sensitivity at velocity 0";
        ASSERT_EQ (0.0f, right);
    }

    fixture.params.velocityToVolume = 0.0f;
    float peak = 0.0f;

    for (int i = 0; i < 200; ++i)
    {
        // Outputs start at 0.5 so the check sees that render adds its sample on top.
        float left = 0.5f, right = 0.5f;
        quiet.render (left, right);
        ASSERT_EQ (left, right);
        peak = std::max (peak, std::abs (left - 0.5f));
    }

    EXPECT_GT (peak, 0.01f) << "no velocity sensitivity plays velocity 0 at full level";
}

TEST (Voice, EnvelopeVcaFollowsTheEnvelopeAndGateVcaIgnoresIt)
{
    for (const bool vcaEnvelope : { true, false })
    {
        PlayableParams fixture;
        fixture.params.vcaEnvelope = vcaEnvelope;
        // Zero decay and sustain bring the envelope to 0 within the 300 samples below.
        fixture.params.decay = 0.0f;
        fixture.params.sustain = 0.0f;
        Voice voice (rate, &fixture.params, 0, false);
        voice.noteOn (60, 1.0f);

        for (int i = 0; i < 300; ++i)
            renderOnce (voice);

        ASSERT_EQ (0.0, voice.adsr.level);
        float peak = 0.0f;

        for (int i = 0; i < 200; ++i)
            peak = std::max (peak, std::abs (renderOnce (voice)));

        // The gate still holds the note, so only the VCA mode decides whether it sounds.
        ASSERT_FALSE (voice.isSilent());

        if (vcaEnvelope)
            EXPECT_EQ (0.0f, peak) << "held at sustain 0";
        else
            EXPECT_GT (peak, 0.01f) << "held by the gate alone";
    }
}

TEST (Voice, SampleRateChangeWakesTheVoiceForOneSilentSampleAndKeepsItsNote)
{
    PlayableParams fixture;
    Voice voice (rate, &fixture.params, 0, false);
    playAndSilence (voice, 64);

    // Waking a silent voice: it is no longer silent, yet still free for a new note, and keeps its
    // note and glide position.
    voice.setSampleRate (96000.0f);
    EXPECT_FALSE (voice.isSilent());
    EXPECT_TRUE (voice.isFree());
    EXPECT_EQ (64, voice.lastNote);
    EXPECT_EQ (64.0f, voice.glide.value);
    // Both depend on the new rate: 96000 × 3.5 = 336000 and 700 / 96000 ≈ 0.0073.
    EXPECT_EQ (96000.0f * 3.5f, voice.adsr.timeScale);
    EXPECT_EQ (700.0f / 96000.0f, voice.gateEnvelope.attackStep);

    // Its next sample is silent but runs the oscillators and the filter.
    const float phase = voice.dco.getPhase();
    EXPECT_EQ (0.0f, renderOnce (voice));
    // The phase moved, so the silent sample still ran the oscillators.
    EXPECT_NE (phase, voice.dco.getPhase());
    EXPECT_TRUE (voice.isSilent());

    // A held note restarts its envelope from 0 at the new rate and sounds on.
    voice.noteOn (67, 1.0f);
    voice.setSampleRate (48000.0f);
    EXPECT_FALSE (voice.isSilent());
    EXPECT_FALSE (voice.isFree());
    EXPECT_TRUE (voice.gate);
    EXPECT_EQ (Adsr::Stage::Attack, voice.adsr.stage);
    EXPECT_EQ (0.0, voice.adsr.level);

    // Released before its first sample at the new rate, it has nothing left
    // to sound: free, and silent after that sample.
    voice.noteOff();
    // Gate closed before any sample at the new rate, with the envelope at 0, so the voice counts
    // as free at once.
    EXPECT_TRUE (voice.isFree());
    EXPECT_EQ (0.0f, renderOnce (voice));
    EXPECT_TRUE (voice.isSilent());
}

//==============================================================================
TEST (Voice, NoNanInfinityOrDenormalForAnyNoteWithExtremeSettings)
{
    struct Setting
    {
        const char* name;
        float cutoff, resonance;
        bool saw, pulse, sub;
        float noise;
        bool vcaEnvelope;
        float envelopeDepth;
    };

    // Each row: name, cutoff, resonance, saw, pulse, sub, noise, VCA from the envelope, and an
    // envelope depth used for both the filter envelope depth and velocity to envelope.
    const Setting settings[] = {
        { "closed, self-oscillating", 0.0f, 1.0f, true, false, false, 0.0f, false, 0.0f },
        { "open, self-oscillating, everything on", 1.0f, 1.0f, true, true, true, 1.0f, true, 1.0f },
        { "oscillators off", 0.5f, 0.0f, false, false, false, 0.0f, false, 0.0f },
        { "oscillators off, closed, resonant", 0.0f, 1.0f, false, false, false, 0.0f, true, 0.0f },
        { "open, envelope pushed below zero", 1.0f, 0.0f, true, true, false, 0.0f, true, 1.0f },
    };

    for (const float sampleRate : { 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f })
    {
        for (const auto& s : settings)
        {
            PlayableParams fixture (sampleRate);
            SynthParams& p = fixture.params;
            p.cutoff = s.cutoff;
            p.resonance = s.resonance;
            p.sawEnabled = s.saw;
            p.pulseEnabled = s.pulse;
            p.subEnabled = s.sub;
            p.subVolume = 1.0f;
            p.noiseLevel = s.noise;
            p.vcaEnvelope = s.vcaEnvelope;
            p.filterEnvelopeDepth = s.envelopeDepth;
            p.velocityToEnvelope = s.envelopeDepth;
            // Positive envelope except with the cutoff fully open, where it pushes the cutoff down
            // instead.
            p.filterEnvelopePositive = s.cutoff < 1.0f;
            p.keyboardFollow = 1.0f;
            p.release = 0.0f;
            p.pwmAmount = 1.0f;

            // As in the engine, where every voice renders from the first
            // sample on: a voice's very first sample passes the filter
            // output through the DC blocker unchanged, and at high rates a
            // closed filter fed only the oscillators' 1e-10 noise gives a
            // denormal there (the audio thread flushes those).
            Voice voice (sampleRate, &p, 5, false);
            renderOnce (voice);
            int bad = 0;

            // Every note on one voice in turn, 400 samples gated then 400 released; bad ends both
            // loops after the first failure, so each setting reports one sample at most.
            for (int note = 0; note < 128 && bad == 0; ++note)
            {
                voice.noteOn (note, 1.0f);

                for (int i = 0; i < 800 && bad == 0; ++i)
                {
                    if (i == 400)
                        voice.noteOff();

                    float left = 0.0f, right = 0.0f;
                    voice.render (left, right);

                    const int kind = std::fpclassify (left);
                    // Infinities, NaNs and denormals all fail; only normal numbers and zero pass.
                    if (! (kind == FP_NORMAL || kind == FP_ZERO))
                    {
                        ++bad;
                        ADD_FAILURE() << s.name << " at " << sampleRate << " Hz, note " << note << ", sample " << i
                                      << ": " << left;
                    }
                }
            }
        }
    }
}

TEST (Voice, AVoiceWhoseStateBreaksStartsAfreshAndPlaysOn)
{
    // Pitches far outside the tuning table's range, as a table written with
    // plain stores could still hold: each breaks the voice a different way,
    // and before, the voice stayed broken for every later note.
    struct Case
    {
        const char* what;
        float pitch;
    };

    const Case cases[] = {
        { "the cutoff turns NaN and the filter freezes", 1560.0f },
        { "the oscillator phase runs away", 10000.0f },
        { "NaN everywhere", 1.0e6f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PlayableParams fixture;
        SynthParams& p = fixture.params;
        p.keyboardFollow = 1.0f;
        p.tuningTable[60] = c.pitch;

        // A MIDI voice, so its note-on and the note-off it sends on giving up can be read back.
        Voice voice (rate, &p, 3, true);
        const auto spread = voice.pitchSpread;
        voice.noteOn (60, 1.0f);

        for (int i = 0; i < 20000; ++i)
        {
            const float out = renderOnce (voice);
            // Every sample stays below 1 in magnitude even while the state is broken.
            ASSERT_TRUE (std::abs (out) < 1.0f) << "sample " << i << ": " << out;
        }

        // Given up, with its note-off at the MIDI output; the spread stays.
        EXPECT_TRUE (voice.isSilent());
        EXPECT_FALSE (voice.gate);
        EXPECT_EQ (spread, voice.pitchSpread);
        const auto events = takeEvents (fixture.midiOut);
        // Exactly two events: the note-on for 60 and the note-off written when the voice gave up.
        ASSERT_EQ (2u, events.size());
        EXPECT_EQ (0x90, events[0].status);
        EXPECT_EQ ((MidiEvent { 0x80, 60, 127, 0 }), events[1]);

        // A fresh note, 64, whose table entry is untouched, sounds normally again.
        voice.noteOn (64, 1.0f);
        float peak = 0.0f;
        for (int i = 0; i < 4000; ++i)
            peak = std::max (peak, std::abs (renderOnce (voice)));

        // Audible yet below full scale, so the voice recovered rather than staying silent or
        // broken.
        EXPECT_GT (peak, 0.05f);
        EXPECT_LT (peak, 1.0f);
    }
}

#pragma once

#include "engine/DspPrimitives.h"
#include "engine/Envelopes.h"
#include "engine/Filter.h"
#include "engine/Oscillators.h"
#include "engine/SynthParams.h"
#include "engine/VoiceTuning.h"

#include <array>
#include <cmath>
#include <utility>

namespace harlune
{

class VoiceLanes;

/** One voice card: oscillators, filter, envelope, gate ramp, portamento and
    a DC blocker, playing one note at a time. Everything that is not the
    voice's own state it reads from the engine's parameter block sample by
    sample. The normal voices and the arpeggiator's voices are the same
    class; only the arpeggiator's write their notes to the MIDI output.

    The parts are held by value so that the per-sample path reaches them
    without an indirection. The note state and the parts are public because
    the voice manager, the arpeggiator and the MIDI handler work on them
    directly (gates, sustain, the envelope level). */
class Voice
{
public:
    /** index 0..11 fixes the voice's analogue spread and picks its voice
        tuning (index mod 6). With sendsMidi set every note-on and note-off
        also goes to the parameter block's MIDI output buffer. */
    Voice (float sampleRate, SynthParams* params, int index, bool sendsMidi) noexcept;

    /** Resets the parts for a new rate; every envelope starts again from 0.
        Notes, spreads and glide position stay. The voice counts as sounding
        until its next rendered sample, which is silent unless it holds a
        note; it moves the oscillators, the noise and the filter drift on all
        the same. A voice that holds no note is free for a new one meanwhile
        (isFree). */
    void setSampleRate (float sampleRate) noexcept;

    /** Sets the four spread factors from the calling thread's generator
        seeded with index, so a voice of a given index always gets the same
        spread: pitch by up to 0.0045 %, attack by 5 %, decay and release by
        20 % either way. Reseeds that generator. */
    void computeSpread (int index) noexcept;

    /** Starts a note or, with portamento, continues the held one. velocity
        is 0..1. Notes outside 0..127 (the arpeggiator's octaves can get
        there) sound but are not written to the MIDI output. */
    void noteOn (int note, float velocity) noexcept;

    /** Closes the note gate; a voice held by the sustain pedal keeps
        sounding. */
    void noteOff() noexcept;

    /** The envelope value of this sample. A finished envelope with the gate
        closed is not ticked at all. */
    float tickEnvelope() noexcept
    {
        bool envelopeGate = true;

        if (! gate)
        {
            if (adsr.isIdle())
                return 0.0f;

            envelopeGate = sustained;
        }

        const SynthParams& p = *params;
        const VoiceTuning& t = *tuning;

        return adsr.tick (envelopeGate,
                          p.attack * attackSpread * t.attackFactor,
                          p.decay * decaySpread * t.decayFactor,
                          p.sustain,
                          p.release * releaseSpread * t.releaseFactor);
    }

    /** Filters *sample in place. The cutoff goes through the smoother that
        all voices share, so it advances once per rendering voice. */
    void tickFilter (float* sample, float cutoffOffset) noexcept;

    /** The filter's cutoff control of this sample (what tickFilter hands
        the filter); advances the shared smoother. */
    float cutoffControl (float cutoffOffset) noexcept;

    /** One sample of this voice added to both accumulators (the voice is
        mono); a silent voice adds nothing. A voice whose state is no longer
        finite, or whose output runs away beyond runawayLevel, adds nothing
        either and is reset (resetAfterFault). Returns whether the voice is
        held by its gate or the sustain pedal, silent or not. */
    bool render (float& left, float& right) noexcept;

    /** Neither a voice's output (at most about 0.55) nor its oscillator
        phase (0..2) comes near this unless the voice's state has run away. */
    static constexpr float runawayLevel = 1000.0f;

    /** Whether the voice's state is no longer finite or has run away, given
        the sample it just made. A broken cutoff shows only in the filter
        (whose output then freezes), a runaway phase only in the oscillator
        (while the filter is closed). NaN fails every comparison. */
    bool isBroken (float out) const noexcept
    {
        return ! (std::abs (out) <= runawayLevel)
               || ! (std::abs (dco.getPhase()) <= runawayLevel)
               || ! std::isfinite (filter.getCore().getCutoff());
    }

    /** Gives up the note (with a MIDI note-off if the voice sends MIDI) and
        starts every part afresh and silent. The spreads, the voice tuning and
        the sustain pedal stay. */
    void resetAfterFault() noexcept;

    /** Skipped by rendering, reset at note-on. */
    bool isSilent() const noexcept { return gateEnvelope.isSilent(); }

    /** Preferred by allocation: silent, or set up for a new rate and holding
        no note, so that its next sample will be silent anyway. Without the
        second case a chord arriving before the first sample at a new rate
        would find no free voice and collapse onto one. */
    bool isFree() const noexcept { return isSilent() || (setUpSinceLastNote && ! isHeld()); }

    bool isHeld() const noexcept { return gate || sustained; }

    bool sendsMidiOut() const noexcept { return sendsMidi; }

    const VoiceTuning& getTuning() const noexcept { return *tuning; }

    //==============================================================================
    bool gate = false;      // a note is held on this voice
    bool sustained = false; // the sustain pedal holds this voice
    int lastNote = 60;      // MIDI note of the last note-on
    float notePitch = 0.0f; // semitones, from the tuning table
    float velocity = 0.0f;  // 0..1

    float pitchSpread = 0.0f;
    float attackSpread = 0.0f;
    float decaySpread = 0.0f;
    float releaseSpread = 0.0f;

    Dco dco;
    Filter filter;
    Adsr adsr;
    GateEnvelope gateEnvelope;
    Glide glide;
    DcBlocker dcBlocker;

private:
    // The SIMD renderer loads this state into its lanes and stores it back.
    friend class VoiceLanes;

    /** This sample's pitch from the glide, with the voice's tuning and
        spread. */
    float glidePitch() noexcept
    {
        const SynthParams& p = *params;
        return glide.tick (notePitch + tuning->detuneOffset, p.portamentoIntensity, p.portamentoMode > 0.0f) * pitchSpread;
    }

    /** The amplifier: the DC-blocked sample y through the envelope or the
        gate ramp, scaled by velocity. */
    float amplify (float y, float env, float gateLevel) const noexcept
    {
        const SynthParams& p = *params;
        const float a = p.vcaEnvelope ? y * env * gateLevel : y * gateLevel;
        return (p.velocityToVolume * velocity + (1.0f - p.velocityToVolume)) * a;
    }

    /** A fresh voice: new parts, no note, spreads cleared. */
    void init (float sampleRate, SynthParams* params) noexcept;

    /** Every part as a new voice has it. */
    void makeFreshParts (float sampleRate) noexcept;

    /** The pitch of a note. Notes beyond the table (the arpeggiator's octave
        shifts can reach -24..151) continue in equal-tempered semitones from
        its nearest end instead of reading past it. */
    float pitchOfNote (int note) const noexcept;

    SynthParams* params;
    VoiceTuning* tuning;
    bool sendsMidi;
    float sampleRate = 44100.0f;
    bool setUpSinceLastNote = false; // set up for a rate, no note-on since
};

//==============================================================================
/** The twelve voices of the voice manager or of the arpeggiator. */
constexpr int voicesPerSet = 12;
using VoiceSet = std::array<Voice, voicesPerSet>;

namespace detail
{
    template <std::size_t... index>
    VoiceSet makeVoiceSet (float sampleRate, SynthParams* params, bool sendsMidi, std::index_sequence<index...>) noexcept
    {
        return { { Voice (sampleRate, params, (int) index, sendsMidi)... } };
    }
}

/** Voices 0..11, all writing MIDI or none. */
inline VoiceSet makeVoiceSet (float sampleRate, SynthParams* params, bool sendsMidi) noexcept
{
    return detail::makeVoiceSet (sampleRate, params, sendsMidi, std::make_index_sequence<voicesPerSet>());
}

/** The rendering step of every voice of a set, in index order. Returns
    whether any of them is held by its gate or the sustain pedal. */
inline bool renderVoiceSet (VoiceSet& voices, float& left, float& right) noexcept
{
    bool anyHeld = false;

    for (auto& voice : voices)
        anyHeld = voice.render (left, right) || anyHeld;

    return anyHeld;
}

} // namespace harlune

#pragma once

#include "engine/MidiOutBuffer.h"
#include "engine/SynthParams.h"
#include "engine/Voice.h"

namespace harlune
{
namespace testing
{
    /** A parameter block with a plain playable patch in every field the
        parameter mapping would otherwise set: saw only, mid cutoff, mild
        resonance, instant attack, no portamento, gate VCA, no modulation. */
    struct PlayableParams
    {
        explicit PlayableParams (float sampleRate = 44100.0f)
            : params (sampleRate, &midiOut)
        {
            SynthParams& p = params;
            p.portamentoMode = 0.0f;
            p.portamentoIntensity = 0.5f;
            p.portamentoPoly = false;
            p.arpEnabled = false;
            p.vcaEnvelope = false;
            p.velocityToVolume = 0.0f;
            p.masterVolume = 1.0f;
            p.cutoff = 0.6f;
            p.resonance = 0.2f;
            p.filterLfoDepth = 0.0f;
            p.filterEnvelopePositive = true;
            p.velocityToEnvelope = 0.0f;
            p.filterEnvelopeDepth = 0.0f;
            p.keyboardFollow = 0.0f;
            p.bendToFilter = 0.0f;
            p.dcoLfoDepth = 0.0f;
            p.pwmAmount = 0.0f;
            p.pwmMode = 0;
            p.subVolume = 0.5f;
            p.fineTune = 0.0f;
            p.bendRange = 2.0f;
            p.sawEnabled = true;
            p.pulseEnabled = false;
            p.subEnabled = false;
            p.attack = 0.0f;
            p.decay = 0.3f;
            p.sustain = 0.8f;
            p.release = 0.3f;
        }

        MidiOutBuffer midiOut;
        SynthParams params;
    };

    /** Renders a sample of the voice; returns what it added. */
    inline float renderOnce (Voice& voice)
    {
        float left = 0.0f;
        float right = 0.0f;
        voice.render (left, right);
        return left;
    }

    /** Renders until the voice is silent (a released gate-VCA voice takes
        69 samples at 44.1 kHz); false when it never got there. */
    inline bool renderUntilSilent (Voice& voice, int limit = 100000)
    {
        for (int i = 0; i < limit && ! voice.isSilent(); ++i)
            renderOnce (voice);

        return voice.isSilent();
    }
}
}

#include "engine/Voice.h"

namespace harlune
{

namespace
{
    constexpr float dcBlockerCoefficient = 0.9997002f;

    /** Notes MIDI can carry; the arpeggiator's octaves can go beyond them. */
    bool isMidiNote (int note) noexcept
    {
        return note >= 0 && note < 128;
    }
}

Voice::Voice (float rate, SynthParams* synthParams, int index, bool midiOut) noexcept
    : dco (rate, synthParams),
      filter (rate),
      adsr (rate),
      gateEnvelope (rate),
      glide (rate),
      params (synthParams),
      tuning (&synthParams->voiceTunings->forVoice (index)),
      sendsMidi (midiOut)
{
    init (rate, synthParams);
    setSampleRate (rate);
    computeSpread (index);
    notePitch = 0.0f;
}

void Voice::init (float rate, SynthParams* synthParams) noexcept
{
    params = synthParams;
    gate = false;
    sustained = false;
    lastNote = 60;
    velocity = 0.0f;
    pitchSpread = 0.0f;
    attackSpread = 0.0f;
    decaySpread = 0.0f;
    releaseSpread = 0.0f;
    makeFreshParts (rate);
}

void Voice::makeFreshParts (float rate) noexcept
{
    dco = Dco (rate, params);
    filter = Filter (rate);
    dcBlocker = DcBlocker();
    dcBlocker.coefficient = dcBlockerCoefficient;
    adsr = Adsr (rate);
    gateEnvelope = GateEnvelope (rate);
    glide = Glide (rate);
}

void Voice::setSampleRate (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    dco.setSampleRate (sampleRate);
    filter.setSampleRate (sampleRate);
    adsr.setSampleRate (sampleRate);
    gateEnvelope.setSampleRate (sampleRate);
    glide.setSampleRate (sampleRate);
    setUpSinceLastNote = true;
}

void Voice::resetAfterFault() noexcept
{
    noteOff();
    makeFreshParts (sampleRate);

    // Fresh parts count as sounding until their first sample; these have
    // nothing to sound.
    adsr.stage = Adsr::Stage::Idle;
    gateEnvelope.active = 0.0f;
}

void Voice::computeSpread (int index) noexcept
{
    randomSeed ((std::uint32_t) index);

    pitchSpread = ((float) randomNext() / 32767.0f - 0.5f) * 0.00009f + 1.0f;
    attackSpread = ((float) randomNext() / 32767.0f - 0.5f) * 0.1f + 1.0f;
    decaySpread = ((float) randomNext() / 32767.0f - 0.5f) * 0.4f + 1.0f;
    releaseSpread = ((float) randomNext() / 32767.0f - 0.5f) * 0.4f + 1.0f;
}

float Voice::pitchOfNote (int note) const noexcept
{
    if (note < 0)
        return params->tuningTable[0] + (float) note;

    if (note >= SynthParams::tuningTableSize)
    {
        constexpr int top = SynthParams::tuningTableSize - 1;
        return params->tuningTable[top] + (float) (note - top);
    }

    return params->tuningTable[note];
}

void Voice::noteOn (int note, float newVelocity) noexcept
{
    setUpSinceLastNote = false;

    if (sendsMidi && params->midiOutBuffer != nullptr)
    {
        auto& out = *params->midiOutBuffer;

        // A retriggered gated voice ends its previous note first.
        if (gate && isMidiNote (lastNote))
            out.addNoteOff (lastNote);

        if (isMidiNote (note))
            out.addNoteOn (note, (juce::uint8) juce::jlimit (0, 127, (int) (newVelocity * 127.0f)));
    }

    adsr.clearLevelIfIdle();

    if (isSilent())
    {
        gateEnvelope.active = 1.0f;
        dco.resetForNote();
        filter.resetForNote (params->resonance);
        velocity = newVelocity;
    }

    notePitch = pitchOfNote (note);

    const bool held = gate || sustained;

    switch ((int) params->portamentoMode)
    {
        case 0:
            adsr.startAttack();
            glide.jumpTo (notePitch);
            velocity = newVelocity;
            // Every voice's cutoff jumps with a new note: the smoother only
            // rounds off moves of the cutoff control.
            params->cutoffSmootherPrimed = false;
            break;

        case 1:
            // Legato: a note played over a held one glides there and keeps
            // the envelope running, unless the arpeggiator plays it.
            if (! held)
            {
                glide.jumpTo (notePitch);
                adsr.startAttack();
                velocity = newVelocity;
            }
            else if (params->arpEnabled)
            {
                adsr.startAttack();
                velocity = newVelocity;
            }
            break;

        case 2:
            // Always glides, from wherever the voice's last note left it.
            if (! held || params->arpEnabled)
            {
                adsr.startAttack();
                velocity = newVelocity;
            }
            break;

        default:
            break;
    }

    gate = true;
    lastNote = note;
}

void Voice::noteOff() noexcept
{
    if (gate && sendsMidi && params->midiOutBuffer != nullptr && isMidiNote (lastNote))
        params->midiOutBuffer->addNoteOff (lastNote);

    gate = false;
}

float Voice::cutoffControl (float cutoffOffset) noexcept
{
    SynthParams& p = *params;
    OnePoleSmoother& smoother = *p.cutoffSmoother;

    float c = p.bendToFilter * p.pitchBend + p.cutoff;

    if (p.cutoffSmootherPrimed)
        c = smoother.process (c);
    else
        smoother.setValue (c);

    p.cutoffSmootherPrimed = true;

    float u = p.filterLfoDepth * p.lfoFilterValue + c + cutoffOffset + (notePitch - 60.0f) * p.keyboardFollow / 180.0f;

    const float e = (p.velocityToEnvelope * velocity + p.filterEnvelopeDepth) * (float) adsr.level;

    if (p.filterEnvelopePositive)
        u = u + e;
    else
        u = u - e;

    return u;
}

void Voice::tickFilter (float* sample, float cutoffOffset) noexcept
{
    const float u = cutoffControl (cutoffOffset);
    filter.process (sample, u, params->resonance);
}

bool Voice::render (float& left, float& right) noexcept
{
    const float env = tickEnvelope();

    if (! isSilent())
    {
        const SynthParams& p = *params;
        const VoiceTuning& t = *tuning;

        const float pitch = glidePitch();

        float sample = 0.0f;
        dco.tick (&sample, pitch, env);

        const float gateLevel = gateEnvelope.tick (p.vcaEnvelope, adsr.isIdle(), gate || sustained);

        tickFilter (&sample, t.cutoffOffset);

        const float out = amplify (dcBlocker.process (sample), env, gateLevel);

        // A voice whose state is no longer a finite number (or has run away)
        // never recovers by itself, and what it adds would stay in the
        // engine's high-pass and chorus for good: one bad note would silence
        // the instrument. Such a voice starts afresh and adds nothing.
        if (isBroken (out))
        {
            resetAfterFault();
            return isHeld();
        }

        left += out;
        right += out;
    }

    return isHeld();
}

} // namespace harlune

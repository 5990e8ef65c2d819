#pragma once

// The three small control objects of every voice: the four-stage envelope,
// the gate ramp that also decides when a voice is silent, and the portamento.
// They run per voice and per sample, so their steps are inline here and
// only recompute a coefficient when the control that feeds it moves.

namespace harlune
{

/** Four-stage envelope. Each stage is a one-pole lag towards a target that
    lies beyond the stage's end (1.4 for the attack, sustain - 0.01 for the
    decay, -0.01 for the bottom of the release), so every stage finishes in a
    finite number of samples. The level accumulates over up to a million
    samples, which is why it is kept in double. The Decay stage also holds the
    sustain level; there is no separate sustain stage. */
struct Adsr
{
    enum class Stage
    {
        Attack,
        Decay,
        Release,
        Idle
    };

    explicit Adsr (float sampleRate) noexcept;

    /** Back to a fresh Attack at level 0, and forgets the cached coefficients
        because they depend on the rate. */
    void setSampleRate (float sampleRate) noexcept;

    /** One sample. attack, decay and release are the voice's times (its
        controls scaled by its spread and tuning factors), sustain the level
        0..1 the Decay stage settles on. A tick with the gate off moves any
        stage to Release; a tick with the gate on leaves Release and Idle as
        they are. Returns the new level. */
    float tick (bool gate, float attack, float decay, float sustain, float release) noexcept;

    bool isIdle() const noexcept { return stage == Stage::Idle; }

    /** Starts the attack from wherever the level is. */
    void startAttack() noexcept { stage = Stage::Attack; }

    /** A finished envelope starts its next attack from 0. */
    void clearLevelIfIdle() noexcept
    {
        if (stage == Stage::Idle)
            level = 0.0;
    }

    Stage stage = Stage::Attack;
    float timeScale = 0.0f;   // sample rate x 3.5
    float lastAttack = -1.0f; // inputs of the cached coefficients
    float lastDecay = -1.0f;
    float lastRelease = -1.0f;
    double level = 0.0;
    float attackCoefficient = 0.0f;
    float decayCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
};

/** Linear attack/release ramp of a voice. It is the amplifier in gate VCA
    mode; in envelope VCA mode it holds the voice open until the Adsr is Idle
    and then fades out the last few samples. */
struct GateEnvelope
{
    explicit GateEnvelope (float sampleRate) noexcept;

    /** Level 0 but active, so the voice counts as sounding until its first
        rendered sample decides otherwise. */
    void setSampleRate (float sampleRate) noexcept;

    /** A silent voice is skipped by rendering and preferred by allocation. */
    bool isSilent() const noexcept { return active == 0.0f && level <= 0.0f; }

    /** One sample of a voice that is not silent. With vcaEnvelope set the ramp
        follows the Adsr (adsrIdle); with it clear it follows gateOn (the
        voice's note gate or its sustain flag). Returns the new level. */
    float tick (bool vcaEnvelope, bool adsrIdle, bool gateOn) noexcept;

    float attackStep = 0.0f;  // 700 / sample rate per sample
    float releaseStep = 0.0f; // 640 / sample rate per sample
    float level = 0.0f;
    float active = 1.0f; // 1.0 while the gate (or the Adsr) runs, else 0.0
};

/** Portamento: moves the pitch towards the target at a constant rate in
    semitones per sample. The value persists across notes, so a voice glides
    from wherever its last note left it. */
struct Glide
{
    static constexpr float startPitch = 42.0f;

    explicit Glide (float sampleRate) noexcept;

    /** Keeps the current pitch; forgets the cached step, which depends on the
        rate. */
    void setSampleRate (float sampleRate) noexcept;

    /** One sample. intensity 0..1 goes from fast (an octave in 15 ms) to slow
        (an octave in 2.7 s); when not enabled the pitch jumps to the target.
        Returns the new pitch in semitones. */
    float tick (float target, float intensity, bool enabled) noexcept;

    /** For notes that must not glide. */
    void jumpTo (float pitch) noexcept { value = pitch; }

    float rateScale = 1.0f;   // sample rate / 44100
    float value = startPitch; // current pitch in semitones
    float lastIntensity = -1.0f;
    float step = 0.0f; // semitones per sample
};

//==============================================================================
inline float Adsr::tick (bool gate, float attack, float decay, float sustain, float release) noexcept
{
    if (attack != lastAttack)
    {
        lastAttack = attack;
        attackCoefficient = (attack + 0.00028f) * timeScale * 3.5f;
    }

    if (decay != lastDecay)
    {
        lastDecay = decay;
        decayCoefficient = (decay + 0.00002f) * timeScale * 1.4f;
    }

    if (release != lastRelease)
    {
        lastRelease = release;
        releaseCoefficient = (release + 0.00005f) * timeScale * 4.0f;
    }

    if (! gate)
        stage = Stage::Release;

    switch (stage)
    {
        case Stage::Attack:
        {
            // Heads for 1.4 and hands over on the first sample at or above 1,
            // so that sample may overshoot 1 slightly.
            const double h = (double) attackCoefficient * 0.2;
            level = (h * level + 1.4) / (h + 1.0);

            if (level >= 1.0)
                stage = Stage::Decay;

            break;
        }

        case Stage::Decay:
        {
            // The top of the decay runs 1.75 times slower.
            double k = (double) decayCoefficient;

            if (level >= 0.975)
                k = k * 1.75;

            level = (k * level + (double) sustain - 0.01) / (k + 1.0);

            // Aiming just below the sustain level lands on it in finite time;
            // a raised sustain level is taken at once.
            if ((double) sustain >= level)
            {
                level = (double) sustain;
                return sustain;
            }

            break;
        }

        case Stage::Release:
        {
            // A pure exponential at the top; below 0.15 it aims at -0.01 with
            // a shorter time constant, so it ends in finite time.
            if (level < 0.15)
            {
                const double h = (double) releaseCoefficient * 0.35;
                level = (h * level - 0.01) / (h + 1.0);
            }
            else
            {
                const double h = (double) releaseCoefficient * 0.5;
                level = h * level / (h + 1.0);
            }

            if (level <= 0.0)
            {
                level = 0.0;
                stage = Stage::Idle;
                return 0.0f;
            }

            break;
        }

        case Stage::Idle:
            break;
    }

    return (float) level;
}

inline float GateEnvelope::tick (bool vcaEnvelope, bool adsrIdle, bool gateOn) noexcept
{
    const bool open = vcaEnvelope ? ! adsrIdle : gateOn;
    active = open ? 1.0f : 0.0f;

    if (open)
    {
        // Following the Adsr the ramp stays fully open; only the gate ramps up.
        if (vcaEnvelope)
        {
            level = 1.0f;
        }
        else
        {
            level = level + attackStep;

            if (level > 1.0f)
                level = 1.0f;
        }
    }
    else
    {
        level = level - releaseStep;

        if (level < 0.0f)
            level = 0.0f;
    }

    return level;
}

inline float Glide::tick (float target, float intensity, bool enabled) noexcept
{
    if (! enabled)
    {
        value = target;
        return target;
    }

    if (intensity != lastIntensity)
    {
        lastIntensity = intensity;
        const float u = 0.11f - 0.1f * intensity;
        step = (u * u * u * u * u * u + 1e-8f) / rateScale * 10000.0f;
    }

    if (value > target)
    {
        value = value - step;

        if (value < target)
            value = target;
    }
    else if (value < target)
    {
        value = value + step;

        if (value > target)
            value = target;
    }
    else
    {
        value = target;
    }

    return value;
}

} // namespace harlune

#pragma once

#include "engine/RateText.h"
#include "engine/SynthParams.h"

#include <juce_core/juce_core.h>

namespace harlune
{

/** The LFO's table oscillator. One cycle is 255 phase units read from
    257-entry tables (the extra entry closes the interpolation at the end of
    the cycle). Phase, interpolation and the output smoother run in double so
    that very slow rates keep advancing. */
class LfoCore
{
public:
    enum Waveform
    {
        sineWave = 0,
        triangleWave = 1,
        sawWave = 2,
        rectangleWave = 3,
        sampleAndHoldWave = 4
    };

    static constexpr int tableSize = 257;
    static constexpr double cycleLength = 255.0;

    /** A sample rate that is not positive runs the core at 44100 Hz. */
    explicit LfoCore (float sampleRate) noexcept;

    /** Takes effect with the next setRate (). */
    void setSampleRate (float newSampleRate) noexcept;

    /** Sets the phase step per sample for a rate in Hz. */
    void setRate (double rateHz) noexcept;

    /** Starts the cycle again from phase 0 with a new sample-and-hold value. */
    void restart (float newHoldValue) noexcept;

    /** Advances one sample and returns the smoothed value of the waveform
        (see Waveform). The triangle is computed whatever the waveform. */
    float tick (int waveform) noexcept;

    /** The oscillator's state copied out, so that a loop can keep it in
        registers (in a copy of its own, if it likes) and step it one sample
        at a time, beside other work: the same steps as tick. finish writes
        it back. */
    class Runner
    {
    public:
        Runner (LfoCore& owner, int waveform) noexcept;

        /** One sample, as tick. */
        void step() noexcept
        {
            wrap = false;

            if (ph > cycleLength)
            {
                ph -= cycleLength;
                wrap = true;
            }

            // The phase never goes below 0 (the increment is never
            // negative), so truncation is its floor.
            const double p = ph;
            const int index = (int) p;
            const double fraction = p - (double) index;
            ph += increment;
            lastPhase = p;

            // Only the last sample's value and triangle are kept: finish
            // reads them again from its phase.
            out = (out * 19.0 + valueAt (index, fraction)) * 0.05000000074505806;
        }

        /** Writes the state back, with the value and triangle of the last
            step; returns what tick returned for it. */
        float finish() noexcept;

    private:
        /** The waveform's value at a phase; a sample-and-hold value is drawn
            when the phase has just wrapped. */
        double valueAt (int index, double fraction) noexcept
        {
            if (table != nullptr)
                return interpolate (table, index, fraction);

            if (waveform != sampleAndHoldWave)
                return core->value;

            if (wrap)
                core->holdValue = drawHoldValue();
            return (double) core->holdValue;
        }

        LfoCore* core; // a pointer, so that a loop can work on a copy

        const double* table; // the waveform's table; none for sample and hold
        int waveform;
        double increment;
        double ph;
        double out;
        double lastPhase = -1.0; // below 0 until the first step
        bool wrap;
    };

    /** A new sample-and-hold value from the calling thread's generator, so
        that the audio thread's sequence is its own. */
    static float drawHoldValue() noexcept;

    float getSampleRate() const noexcept { return sampleRate; }
    double getIncrement() const noexcept { return increment; }
    double getPhase() const noexcept { return phase; }
    double getValue() const noexcept { return value; }
    double getOutput() const noexcept { return output; }
    double getTriangle() const noexcept { return triangle; }
    float getHoldValue() const noexcept { return holdValue; }
    bool hasWrapped() const noexcept { return wrapped; }

    /** Entry 0..256 of the table of a table waveform (sine .. rectangle). */
    float getTableEntry (int waveform, int index) const noexcept;

private:
    static double interpolate (const double* table, int index, double fraction) noexcept
    {
        return table[index + 1] * fraction + table[index] * (1.0 - fraction);
    }

    double phase = 0.0;
    double value = 0.0;
    double output = 0.0;
    double triangle = 0.0;
    double increment;
    float sampleRate;
    float holdValue = 0.0f;
    bool wrapped = false;

    // Single-precision values, kept as doubles: the interpolation reads them
    // as doubles.
    double sineTable[tableSize];
    double triangleTable[tableSize];
    double sawTable[tableSize];
    double rectTable[tableSize];
};

/** One row of the tempo-synced LFO rates. */
struct LfoSyncDivision
{
    int row; // 0..13
    double rateHz;
    const char* text; // e.g. "1/16T"
};

/** The tempo division selected by a raw rate value 0..1 (row = rate x 13,
    truncated) and its rate at the given tempo. */
LfoSyncDivision lfoSyncDivision (double rawRate, double bpm) noexcept;

/** The engine's single LFO, shared by all voices: rate (free or synced to the
    tempo), the rate text for the display, note-on restart, delayed fade-in
    and inversion. */
class Lfo
{
public:
    Lfo (float sampleRate, SynthParams* params);

    /** Recomputes the rate and its text from lfoRate, lfoTriggerMode and bpm.
        The audio thread calls it on tempo changes, so it does not allocate. */
    void updateRate() noexcept;

    /** A copy of the rate text; callers must not overlap updateRate (). */
    juce::String getRateText() const;

    /** Note-on restart. voiceHeld tells whether a voice was gated or held at
        the last rendered sample: only a note-on into silence starts the
        fade-in over. The phase restarts in trigger modes 0 and 2. */
    void retrigger (bool voiceHeld) noexcept;

    /** One sample of the fade-in (automatic delay or manual trigger). */
    void updateDelay() noexcept;

    /** Also restarts the fade-in. A rate that is not positive means 44100. */
    void setSampleRate (float newSampleRate);

    /** The per-sample update: fade step, oscillator step, then lfoTriangle,
        lfoValue and lfoFilterValue written to the parameter block. */
    void tick() noexcept;

    /** As numSamples calls of tick, in a loop that keeps the state in
        registers: for stretches where nothing reads the LFO in between. */
    void advance (int numSamples) noexcept;

    /** advance in two parts, for a loop that runs the LFO beside other work:
        the oscillator's runner, to be stepped once per sample, then handed
        back with the number of steps it took. */
    LfoCore::Runner startAdvance() noexcept { return { core, waveform }; }
    void finishAdvance (LfoCore::Runner& runner, int numSamples) noexcept;

    void setWaveform (int newWaveform) noexcept { waveform = newWaveform; }
    void setInverted (bool shouldInvert) noexcept { sign = shouldInvert ? -1.0f : 1.0f; }

    int getWaveform() const noexcept { return waveform; }
    float getSign() const noexcept { return sign; }
    double getRateHz() const noexcept { return rateHz; }
    float getOutput() const noexcept { return output; }
    float getDelayFade() const noexcept { return delayFade; }
    float getDelayStep() const noexcept { return delayStep; }
    int getDelayCounter() const noexcept { return delayCounter; }
    float getSampleRate() const noexcept { return sampleRate; }
    const LfoCore& getCore() const noexcept { return core; }

private:
    /** numSamples steps of updateDelay. */
    void advanceDelay (int numSamples) noexcept;

    LfoCore core;
    SynthParams* params;
    double rateHz = 1.0;
    float output = 0.0f;
    int waveform = LfoCore::sineWave;
    float sign = 1.0f;
    float delayFade = 0.0f;
    float delayStep;
    int delayCounter = 0;
    float sampleRate;
    RateText rateText;

    JUCE_DECLARE_NON_COPYABLE (Lfo)
};

} // namespace harlune

#pragma once

#include "engine/DspPrimitives.h"

#include <array>
#include <atomic>
#include <memory>

namespace harlune
{

/** The one-pole high-pass behind each chorus line. It has the same recursion
    as the DC blocker, with a fixed pole and a larger anti-denormal offset. */
struct ChorusHighPass : DcBlocker
{
    static constexpr float pole = 0.995f;

    ChorusHighPass() noexcept
    {
        antiDenormal = 1.0e-7f;
        coefficient = pole;
    }
};

/** One modulated delay line: a triangle sweeps the delay between 0.2 and 0.8
    of the span, read through a first-order allpass interpolator and a gentle
    low-pass. Runs in single precision, one sample at a time.

    The buffer is allocated once, for the highest supported rate, so that a
    rate change on the audio thread only clears it. Above that rate the delay
    is laid out as at the highest supported rate (the delays get shorter in
    milliseconds) while the sweep keeps its speed; below the lowest supported
    rate (and for a rate that is not a number) the line runs as at the lowest
    one. Either way every read and write stays inside the buffer. */
class ChorusLine
{
public:
    static constexpr float maxSampleRate = 768000.0f;
    static constexpr float minSampleRate = 1000.0f;

    /** startsHigh: the triangle starts at +1, otherwise at -1. */
    ChorusLine (float sampleRate, bool startsHigh, float rateHz, float delayMs);

    /** Clears the used part of the buffer; the sweep, the interpolator and
        the low-pass keep their state. No allocation. */
    void setSampleRate (float newSampleRate) noexcept;

    /** Returns one wet sample. */
    float tick (float input) noexcept;

    int getLength() const noexcept { return length; }
    int getCapacity() const noexcept { return capacity; }
    float getRateHz() const noexcept { return rateHz; }
    float getDelayMs() const noexcept { return delayMs; }
    float getSampleRate() const noexcept { return sampleRate; }
    float getDelaySamples() const noexcept { return delaySamples; }
    float getTriangle() const noexcept { return triangle; }
    float getTriangleStep() const noexcept { return triangleStep; }
    float getOutput() const noexcept { return output; }

    /** Used length for a delay span at a rate: two spans, in whole samples. */
    static int lengthFor (float rate, float spanMs) noexcept;

    /** Whether the used part of the buffer holds nothing but this value,
        bit for bit. */
    bool holdsOnly (float value) const noexcept;

private:
    friend class Chorus; // runs four lines side by side (processSteady)

    struct LowPass
    {
        float state = 0.0f;
        float antiDenormal = 2.3283064e-10f; // 2^-32
    };

    std::unique_ptr<float[]> buffer;
    int capacity = 0;
    int writePosition = 0;
    int readPosition = 0;
    int length = 0;
    float rateHz;
    float output = 0.0f;
    float sampleRate = 0.0f;
    float delayRate = 0.0f; // the rate the delay is laid out for
    float delayMs;
    float delaySamples = 0.0f;
    float fraction = 0.0f;
    LowPass lowPass;
    float allpassState = 0.0f;
    float triangle;
    float triangleStep = 0.0f;
    float direction = 1.0f;
    float smoothedTriangle = 0.0f;
};

/** Stereo chorus with two modes that can run alone or together. Each mode
    sweeps a left and a right line in opposite phase; their high-passed output
    is added to the dry signal. With both modes off the signal passes
    unchanged. */
class Chorus
{
public:
    static constexpr int numLines = 4;

    /** The switches start off; the owner sets them before the first sample. */
    explicit Chorus (float sampleRate);
    ~Chorus();

    /** New rate to all four lines (clearing their buffers), then both
        switches off: the owner re-applies them from its parameters. */
    void setSampleRate (float newSampleRate) noexcept;

    /** Safe to call from any thread: a single lock-free store. */
    void setChorus1Enabled (bool shouldBeOn) noexcept { chorus1Enabled.store (shouldBeOn, std::memory_order_relaxed); }
    void setChorus2Enabled (bool shouldBeOn) noexcept { chorus2Enabled.store (shouldBeOn, std::memory_order_relaxed); }
    bool isChorus1Enabled() const noexcept { return chorus1Enabled.load (std::memory_order_relaxed); }
    bool isChorus2Enabled() const noexcept { return chorus2Enabled.load (std::memory_order_relaxed); }

    /** Adds the chorus signal to both channels. */
    void process (float* left, float* right) noexcept;

    /** The lines that run, as bits: 0 and 1 with mode 1, 2 and 3 with mode 2. */
    int getRunningLines() const noexcept { return (isChorus1Enabled() ? 3 : 0) | (isChorus2Enabled() ? 12 : 0); }

    /** Bit n set for each line n of the mask whose delay holds nothing but
        this value (ChorusLine::holdsOnly). */
    int linesHoldingOnly (float value, int mask) const noexcept;

    /** The same as numSamples calls of process with input on both channels,
        each writing one sample of left and right, for when every running
        line holds nothing but input (linesHoldingOnly): every read of a
        delay then gives input back, and what still moves (the sweeps, the
        interpolators, the low-passes and high-passes) runs for the four
        lines side by side, in the same operations. alongside.step () is
        called once per sample (on a copy, assigned back at the end), so
        that other work can share the loop. Defined in
        engine/ChorusSteady.h. */
    template <typename Stepper>
    void processSteady (float input, float* left, float* right, int numSamples, Stepper& alongside) noexcept;

    /** 0 mode 1 left, 1 mode 1 right, 2 mode 2 left, 3 mode 2 right. */
    ChorusLine& getLine (int index) noexcept { return *lines[(size_t) index]; }
    const ChorusLine& getLine (int index) const noexcept { return *lines[(size_t) index]; }
    const ChorusHighPass& getHighPass (int index) const noexcept { return *highPasses[(size_t) index]; }

private:
    void createLines (float sampleRate);

    /** What processSteady runs on, lane i for line i and its high-pass. */
    struct alignas (16) SteadyLanes
    {
        float triangle[numLines], falling[numLines], step[numLines], smoothed[numLines];
        float allpass[numLines], lowPass[numLines], lowPassOffset[numLines], delayMs[numLines], delayRate[numLines];
        float previousInput[numLines], state[numLines], pole[numLines], highPassOffset[numLines];
        float delaySamples[numLines], whole[numLines]; // written back only
    };

    void loadSteadyLanes (SteadyLanes& lanes) const noexcept;

    /** Back into the running lines (bits as getRunningLines) and their
        high-passes, numSamples on. */
    void storeSteadyLanes (const SteadyLanes& lanes, int running, int numSamples) noexcept;

    std::array<std::unique_ptr<ChorusLine>, numLines> lines;
    std::array<std::unique_ptr<ChorusHighPass>, numLines> highPasses;
    std::atomic<bool> chorus1Enabled { false };
    std::atomic<bool> chorus2Enabled { false };

    static_assert (std::atomic<bool>::is_always_lock_free, "the switches must not take a lock");
};

} // namespace harlune

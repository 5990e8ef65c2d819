/*
 * Tests the band-limited oscillator engine: the shared step-correction table, the pulse and saw
 * oscillators, and the Dco that mixes pulse, saw, sub and noise under pitch and width modulation
 * read from a SynthParams. The pulse and saw tests pass in a phase that the test itself advances
 * and wraps after each tick. The Dco tests use a fixture that owns one SynthParams and builds
 * fresh Dco objects pointing at it, so each test edits params before constructing or ticking.
 * Checks range from exact equalities at wrap points and clamps, through duty-cycle and
 * edge-spacing counts, to a spectral alias measure and a sweep over every note, rate and extreme
 * setting.
 */
#include "engine/Oscillators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

using namespace harlune;

namespace
{
// The eight rates run from 22050 to 192000 Hz. Tests that loop over them check that results scale
// with the rate rather than holding only at 44100.
const float sampleRates[] = { 22050.0f, 32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f };

struct DcoFixture : public ::testing::Test
{
    // Every Dco built by render or by hand keeps this object's address. Fields the tests change
    // between constructions or ticks are therefore seen on the next tick without rebuilding the
    // Dco.
    SynthParams params { 44100.0f, nullptr };

    // Selects which of the three periodic sources feed the mix; noise is set separately through
    // noiseLevel.
    void enable (bool pulse, bool saw, bool sub)
    {
        params.pulseEnabled = pulse;
        params.sawEnabled = saw;
        params.subEnabled = sub;
    }

    // Starts the output at zero and returns the single sample that this call of tick produces.
    static float tick (Dco& dco, float pitch, float envelope = 0.0f)
    {
        float sample = 0.0f;
        dco.tick (&sample, pitch, envelope);
        return sample;
    }

    // Builds a new Dco on each call, so every render starts from the Dco's initial phase, sub
    // phase and noise seed. That is what lets MixLevels compare separate renders sample by sample.
    std::vector<float> render (float sampleRate, int length, float pitch, float envelope = 0.0f)
    {
        Dco dco (sampleRate, &params);
        std::vector<float> out ((size_t) length);
        for (auto& sample : out)
            sample = tick (dco, pitch, envelope);
        return out;
    }
};

/** Power of the components away from the harmonics of f0 (aliases),
        relative to the power at the harmonics, from a Hann-windowed DFT. */
double aliasToHarmonicRatio (const std::vector<float>& signal, double f0, double sampleRate)
{
    const int n = (int) signal.size();
    const double pi = 3.14159265358979323846;
    // Precomputes the n unit phasors so each bin can index them with (k*i) mod n instead of
    // calling polar n squared times. The DFT itself stays a direct O(n squared) sum.
    std::vector<std::complex<double>> twiddle ((size_t) n);
    for (int i = 0; i < n; ++i)
        twiddle[(size_t) i] = std::polar (1.0, -2.0 * pi * i / n);

    // The Hann window lowers leakage, so a strong harmonic does not smear power into distant bins
    // that would be counted as alias.
    std::vector<double> windowed ((size_t) n);
    for (int i = 0; i < n; ++i)
        windowed[(size_t) i] = signal[(size_t) i] * (0.5 - 0.5 * std::cos (2.0 * pi * i / n));

    const double binWidth = sampleRate / n;
    double harmonic = 0.0, alias = 0.0;

    // Bin 0 is skipped and the loop stops below the Nyquist bin, so a DC offset in the signal
    // never counts as harmonic or alias power.
    for (int k = 1; k < n / 2; ++k)
    {
        std::complex<double> sum;
        // (k*i) mod n selects the same phasor as exp(-2 pi j k i / n). The long long product keeps
        // it exact even when k*i would exceed int for larger n.
        for (int i = 0; i < n; ++i)
            sum += windowed[(size_t) i] * twiddle[(size_t) (((long long) k * i) % n)];

        const double frequency = k * binWidth;
        // Worked example: with f0 = 3137.3 Hz, a 44100 Hz rate and n = 4096, bin 1000 lies at
        // about 10766.6 Hz. That is 3.43 times f0, so the nearest harmonic is 3 x f0 = 9411.9 Hz.
        const double nearest = std::round (frequency / f0) * f0;
        const double power = std::norm (sum);

        // A band of four bins either side of each harmonic takes in the window's main lobe. In the
        // example above the gap is about 1355 Hz, far beyond 4 x 10.77 Hz, so that bin counts as
        // alias.
        if (std::abs (frequency - nearest) <= 4.0 * binWidth)
            harmonic += power;
        else
            alias += power;
    }

    // Returning a ratio makes the measure independent of the signal's level and of the DFT's
    // unnormalised scale.
    return alias / harmonic;
}
}

//==============================================================================
TEST (BlepTable, ReferenceEntries)
{
    const float* table = blepTable();

    struct Entry
    {
        int index;
        float expected;
        float tolerance;
    };
    // Each entry carries its own tolerance; the tiny value at index 128 gets an absolute tolerance
    // scaled to its size. Entries 2047 and 2048 sit either side of 0.5, so the step's midpoint
    // falls between them.
    const Entry entries[] = {
        { 128, -1.372e-5f, 5e-9f },
        { 1024, 0.0042499f, 1e-7f },
        { 1920, -0.0878824f, 1e-7f },
        { 2047, 0.4960932f, 1e-7f },
        { 2048, 0.5039056f, 1e-7f },
        { 2176, 1.087881f, 6e-7f },
        { 3072, 0.9957501f, 1e-7f },
    };

    for (const auto& e : entries)
        EXPECT_NEAR (e.expected, table[e.index], e.tolerance) << "entry " << e.index;

    // The table rises from 0 at its first entry to exactly 1 at its last.
    EXPECT_NEAR (0.0f, table[0], 1e-15f);
    EXPECT_EQ (1.0f, table[blepTableSize - 1]);

    // Built once and shared by every oscillator.
    EXPECT_EQ (table, blepTable());
}

//==============================================================================
TEST (PulseOscillator, ThresholdSqueezesWidthIntoOneSampleMargins)
{
    for (float rate : sampleRates)
    {
        PulseOscillator pulse (rate);

        // At half the sample rate every width gives a square.
        for (float width : { 0.0f, 0.025f, 0.5f, 1.0f })
            EXPECT_NEAR (0.5f, pulse.widthThreshold (rate * 0.5f, width), 1e-7f) << rate << " " << width;

        const float f = 1000.0f;
        // Widths 0 and 1 map to f/rate and 1 - f/rate, one sample's worth of phase from each end,
        // so every cycle keeps at least one sample on each level. At 44100 Hz that margin is
        // 1000/44100, about 0.0227.
        EXPECT_NEAR (f / rate, pulse.widthThreshold (f, 0.0f), 1e-7f) << rate;
        EXPECT_NEAR (1.0f - f / rate, pulse.widthThreshold (f, 1.0f), 1e-7f) << rate;
        EXPECT_NEAR (0.5f, pulse.widthThreshold (f, 0.5f), 1e-7f) << rate;
    }
}

TEST (PulseOscillator, PhaseOfExactlyOneWrapsWithZeroOffset)
{
    PulseOscillator pulse (44100.0f);
    const float* table = blepTable();

    // Residual at offset 0: tap 1 reads table entry 128 exactly.
    const float out = pulse.tick (1.0f, 441.0f, 0.5f);
    // The stored phase after a wrap is 0, not 1, and the level returns to +1 at the cycle start.
    EXPECT_EQ (0.0f, pulse.getPhase());
    EXPECT_EQ (1.0f, pulse.getLevel());
    EXPECT_EQ ((1.0f - table[128]) * 1.0f - 0.5f, out);

    // Past the width crossing the level is -1; 0.999999 is not yet a wrap.
    PulseOscillator other (44100.0f);
    other.tick (0.9f, 441.0f, 0.5f);
    ASSERT_EQ (-1.0f, other.getLevel());
    // Just below 1 no wrap happens, the phase is stored unchanged and the level stays at -1.
    other.tick (0.999999f, 441.0f, 0.5f);
    EXPECT_EQ (0.999999f, other.getPhase());
    EXPECT_EQ (-1.0f, other.getLevel());
    other.tick (1.0f, 441.0f, 0.5f);
    EXPECT_EQ (0.0f, other.getPhase());
    EXPECT_EQ (1.0f, other.getLevel());
}

TEST (PulseOscillator, DutyCycleFollowsThresholdAndLevelsAreHalfUnits)
{
    // 441 Hz at 44100 Hz: exactly 100 samples per cycle.
    for (float width : { 0.1f, 0.25f, 0.5f, 0.9f })
    {
        PulseOscillator pulse (44100.0f);
        float phase = 0.0f;
        int high = 0, counted = 0;
        float lowest = 1.0f, highest = -1.0f;

        // Summing 0.01 in float drifts slightly, so the wrap may land a sample early or late. The
        // 0.011 tolerance below allows about one sample in a 100-sample cycle.
        for (int i = 0; i < 2000; ++i)
        {
            phase += 0.01f;
            const float out = pulse.tick (phase, 441.0f, width);
            // The oscillator sees the unwrapped phase on the wrap sample and the test wraps
            // afterwards, following the contract checked in PhaseOfExactlyOneWrapsWithZeroOffset.
            if (phase >= 1.0f)
                phase -= 1.0f;

            // The first 100-sample cycle is skipped so start-up residuals do not skew the count.
            if (i >= 100)
            {
                ++counted;
                high += out > 0.0f ? 1 : 0;
                lowest = std::min (lowest, out);
                highest = std::max (highest, out);
            }
        }

        // The expected share of positive samples is 1 minus the threshold, taken from the same
        // widthThreshold the oscillator uses.
        const float expectedHigh = 1.0f - pulse.widthThreshold (441.0f, width);
        EXPECT_NEAR (expectedHigh, (float) high / (float) counted, 0.011f) << width;

        // Band-limited edges overshoot a little, never by much.
        EXPECT_GT (highest, 0.5f) << width;
        EXPECT_LT (highest, 0.62f) << width;
        EXPECT_LT (lowest, -0.5f) << width;
        EXPECT_GT (lowest, -0.62f) << width;
    }
}

//==============================================================================
TEST (SawOscillator, PhaseOfExactlyOneWrapsWithZeroOffset)
{
    const float* table = blepTable();
    const float increment = 0.01f;

    SawOscillator saw (44100.0f);
    const float out = saw.tick (1.0f, increment, 441.0f);
    EXPECT_EQ (0.0f, saw.getPhase());
    // After a wrap the output is phase 0 plus the step residual, minus 0.5 to centre the ramp,
    // minus the delay correction 32 x increment x 0.5. With an increment of 0.01 that correction
    // is 0.16.
    EXPECT_EQ ((1.0f - table[128] * 1.0f) + 0.0f - 0.5f - 32.0f * increment * 0.5f, out);

    SawOscillator other (44100.0f);
    const float noWrap = other.tick (0.999999f, increment, 441.0f);
    EXPECT_EQ (0.999999f, other.getPhase());
    // Without a wrap there is no residual term, so the expected value is 0.999999 - 0.5 - 0.16 =
    // 0.339999.
    EXPECT_EQ (0.0f + 0.999999f - 0.5f - 32.0f * increment * 0.5f, noWrap);
}

TEST (SawOscillator, DelayedRampIsCentredAndBounded)
{
    // 441 Hz: without the ramp's correction for the step delay the wave
    // would sit about 16 increments too high. The heard taps start one
    // sample in, so about one increment of offset remains.
    for (float rate : { 44100.0f, 96000.0f })
    {
        SawOscillator saw (rate);
        const float increment = 441.0f / rate;
        // At 44100 Hz a cycle is exactly 100 samples; at 96000 Hz it is about 217.7, rounded to
        // 218.
        const int cycle = (int) std::lround (rate / 441.0f);
        float phase = 0.37f, lowest = 1.0f, highest = -1.0f;
        double sum = 0.0;
        int counted = 0;

        // Runs 41 cycles and skips the first, leaving 40 settled cycles for the mean and the
        // bounds.
        for (int i = 0; i < 41 * cycle; ++i)
        {
            phase += increment;
            const float out = saw.tick (phase, increment, 441.0f);
            if (phase >= 1.0f)
                phase -= 1.0f;

            if (i >= cycle)
            {
                lowest = std::min (lowest, out);
                highest = std::max (highest, out);
                sum += out;
                ++counted;
            }
        }

        // The 1.5-increment tolerance covers the roughly one increment of offset the note above
        // describes.
        EXPECT_NEAR (0.0, sum / counted, 1.5 * increment) << rate;
        EXPECT_GT (highest, 0.45f) << rate;
        EXPECT_LT (highest, 0.6f) << rate;
        EXPECT_LT (lowest, -0.45f) << rate;
        EXPECT_GT (lowest, -0.6f) << rate;
    }
}

//==============================================================================
TEST_F (DcoFixture, PitchWithGlobalOffsetsGives440Hz)
{
    struct Case
    {
        float pitch, lfoValue, lfoDepth, fineTune, bendRange, pitchBend;
        int keyTranspose;
        float octave;
    };
    // Each case's offsets add up to MIDI 69. For example, 60 + 9 key transpose, 67 + 2 x 1 bend,
    // 63 + 6 from the LFO and 57.5 - 0.5 fine + 12 key all reach 69, where an exact 440 Hz is
    // required.
    const Case cases[] = {
        { 69.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0.0f },
        { 60.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 9, 0.0f },
        { 57.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, 12.0f },
        { 81.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, -12.0f },
        { 67.0f, 0.0f, 0.0f, 0.0f, 2.0f, 1.0f, 0, 0.0f },
        { 79.0f, 0.0f, 0.0f, 0.0f, 10.0f, -1.0f, 0, 0.0f },
        { 63.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0, 0.0f }, // the LFO adds 6 semitones at full depth
        { 72.0f, -0.5f, 1.0f, 0.0f, 0.0f, 0.0f, 0, 0.0f },
        { 68.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0, 0.0f },
        { 57.5f, 0.0f, 0.0f, -0.5f, 0.0f, 0.0f, 12, 0.0f },
    };

    for (const auto& c : cases)
    {
        params.lfoValue = c.lfoValue;
        params.dcoLfoDepth = c.lfoDepth;
        params.fineTune = c.fineTune;
        params.bendRange = c.bendRange;
        params.pitchBend = c.pitchBend;
        params.keyTranspose = c.keyTranspose;
        params.octaveTranspose = c.octave;

        Dco dco (44100.0f, &params);
        tick (dco, c.pitch);
        EXPECT_EQ (440.0f, dco.getFrequency()) << "pitch " << c.pitch;
    }

    // Restores the defaults so the last case's offsets do not carry over.
    params = SynthParams (44100.0f, nullptr);
    Dco dco (44100.0f, &params);
    tick (dco, 81.0f);
    // One octave up gives exactly 880 Hz. One octave down gives about 220.005 Hz rather than
    // exactly 220, so that check uses a tolerance.
    EXPECT_EQ (880.0f, dco.getFrequency());
    tick (dco, 57.0f);
    EXPECT_NEAR (220.00503f, dco.getFrequency(), 1e-4f);
}

TEST_F (DcoFixture, FrequencyAboveHalfTheSampleRateIsClampedExactly)
{
    for (float rate : sampleRates)
    {
        Dco dco (rate, &params);
        // Pitch 200 lies far above half of every rate, so the frequency must equal rate/2 exactly.
        tick (dco, 200.0f);
        EXPECT_EQ (rate * 0.5f, dco.getFrequency()) << rate;
    }
}

TEST_F (DcoFixture, SampleRateChangeRecomputesTheFrequency)
{
    Dco dco (44100.0f, &params);
    for (int i = 0; i < 37; ++i)
        tick (dco, 200.0f);
    EXPECT_EQ (22050.0f, dco.getFrequency());

    const float phase = dco.getPhase();
    // Changing the rate keeps the main phase, realigns the sub phase to half the main phase plus
    // 0.249, and reads frequency 0 until the next tick.
    dco.setSampleRate (96000.0f);
    EXPECT_EQ (0.0f, dco.getFrequency());
    EXPECT_EQ (phase, dco.getPhase());
    EXPECT_EQ (phase * 0.5f + 0.249f, dco.getSubPhase());

    // The same pitch as before must not reuse the frequency clamped at the old rate.
    tick (dco, 200.0f);
    // The same pitch now clamps to the new half rate, 48000 Hz, not to the old 22050.
    EXPECT_EQ (48000.0f, dco.getFrequency());
}

TEST_F (DcoFixture, NoteResetKeepsMainPhaseAndRealignsSub)
{
    Dco dco (44100.0f, &params);
    // A new Dco has main phase 0, so its sub phase 0.249 fits the same phase x 0.5 + 0.249 rule.
    EXPECT_EQ (0.249f, dco.getSubPhase());

    for (int i = 0; i < 123; ++i)
        tick (dco, 64.3f);

    const float phase = dco.getPhase();
    ASSERT_GT (phase, 0.0f);
    dco.resetForNote();
    EXPECT_EQ (phase, dco.getPhase());
    EXPECT_EQ (phase * 0.5f + 0.249f, dco.getSubPhase());
    EXPECT_EQ (0.0f, dco.getFrequency());

    tick (dco, 64.3f);
    // The expected value uses the same fastPow2 as the Dco, which is why exact equality can hold
    // at a non-integer pitch.
    EXPECT_EQ (440.0f * fastPow2 ((64.3f - 69.0f) / 12.0f), dco.getFrequency());
}

TEST_F (DcoFixture, PitchOfMinusOneAfterResetStillOscillates)
{
    // Note 0 transposed down one semitone: the reset must not take -1 for
    // the pitch it has already computed.
    params.keyTranspose = -1;
    enable (false, true, false);
    Dco dco (44100.0f, &params);
    dco.resetForNote();

    tick (dco, 0.0f);
    // Pitch 0 with a -1 key transpose gives an exponent of (0 - 1 - 69)/12 = -70/12, about 7.2 Hz.
    EXPECT_EQ (440.0f * fastPow2 (-70.0f / 12.0f), dco.getFrequency());
    const float phase = dco.getPhase();
    tick (dco, 0.0f);
    // The phase must keep rising, showing that the first tick after the reset produced a nonzero
    // frequency.
    EXPECT_GT (dco.getPhase(), phase);
}

//==============================================================================
TEST_F (DcoFixture, PulseWidthByModulationMode)
{
    struct Case
    {
        int mode;
        float amount, envelope, triangle, expected;
    };
    // Across these cases every width stays between 0.005 and 0.5. Zero amount gives a square in
    // each mode, and modes outside 0 to 2 also give 0.5.
    const Case cases[] = {
        { 0, 0.0f, 1.0f, 1.0f, 0.5f }, // no amount: square in every mode
        { 1, 0.0f, 1.0f, 1.0f, 0.5f },
        { 2, 0.0f, 1.0f, 1.0f, 0.5f },
        { 3, 0.0f, 1.0f, 1.0f, 0.5f },
        { 0, 1.0f, 0.0f, 0.0f, 0.495f }, // envelope
        { 0, 1.0f, 1.0f, 0.0f, 0.005f },
        { 0, 0.5f, 0.5f, 0.0f, 0.3725f },
        { 1, 1.0f, 0.0f, 0.0f, 0.025f }, // manual
        { 1, 0.25f, 0.0f, 0.0f, 0.3775f },
        { 2, 1.0f, 0.0f, -1.0f, 0.495f }, // LFO triangle
        { 2, 1.0f, 0.0f, 0.0f, 0.25f },
        { 2, 1.0f, 0.0f, 1.0f, 0.005f },
        { 2, 0.5f, 0.0f, 0.5f, 0.31125f },
        { 3, 1.0f, 1.0f, 1.0f, 0.5f }, // unknown mode
        { -1, 1.0f, 1.0f, 1.0f, 0.5f },
    };

    // One Dco serves every case because pulseWidth reads params when it is called, so each case's
    // edits apply without rebuilding.
    Dco dco (44100.0f, &params);
    for (const auto& c : cases)
    {
        params.pwmMode = c.mode;
        params.pwmAmount = c.amount;
        params.lfoTriangle = c.triangle;
        EXPECT_NEAR (c.expected, dco.pulseWidth (c.envelope), 1e-7f)
            << "mode " << c.mode << " amount " << c.amount << " env " << c.envelope << " tri " << c.triangle;
    }
}

TEST_F (DcoFixture, PulseDutyCycleFollowsModulationMode)
{
    struct Case
    {
        int mode;
        float amount, envelope, triangle;
    };
    const Case cases[] = {
        { 0, 1.0f, 0.5f, 0.0f },
        { 1, 1.0f, 0.0f, 0.0f },
        { 2, 1.0f, 0.0f, 0.6f },
        { 1, 0.0f, 0.0f, 0.0f },
    };

    enable (true, false, false);
    for (const auto& c : cases)
    {
        params.pwmMode = c.mode;
        params.pwmAmount = c.amount;
        params.lfoTriangle = c.triangle;

        // One second at MIDI 69, 440 Hz; the first 100 samples are skipped below.
        const auto out = render (44100.0f, 44100, 69.0f, c.envelope);
        int high = 0;
        for (size_t i = 100; i < out.size(); ++i)
            high += out[i] > 0.0f ? 1 : 0;

        Dco reference (44100.0f, &params);
        // The expected threshold chains the Dco's own pulseWidth into the pulse oscillator's
        // widthThreshold. This checks that the Dco connects the two, rather than checking fixed
        // numbers.
        const float threshold = PulseOscillator (44100.0f).widthThreshold (440.0f, reference.pulseWidth (c.envelope));
        EXPECT_NEAR (1.0f - threshold, (float) high / (float) (out.size() - 100), 0.01f) << "mode " << c.mode;
    }
}

//==============================================================================
TEST_F (DcoFixture, SubIsASquareOneOctaveDown)
{
    enable (false, false, true);
    params.subVolume = 1.0f;

    // 441 Hz is exactly 100 samples per main cycle, so the sub's edges come 100 samples apart.
    const float pitch = 69.0f + 12.0f * std::log2 (441.0f / 440.0f);
    const auto out = render (44100.0f, 4000, pitch);

    std::vector<int> rises;
    for (size_t i = 200; i < out.size(); ++i)
        if (out[i - 1] <= 0.0f && out[i] > 0.0f)
            rises.push_back ((int) i);

    ASSERT_GE (rises.size(), 10u);
    // Rising edges 200 samples apart mean one sub cycle per two main cycles, one octave down.
    for (size_t i = 1; i < rises.size(); ++i)
        EXPECT_NEAR (200, rises[i] - rises[i - 1], 1) << i;

    // Amplitude: 0.5 x subVolume x 0.8 x 0.9, away from the edges.
    float highest = 0.0f;
    for (float v : out)
        highest = std::max (highest, v);
    // 0.5 x 1 x 0.8 x 0.9 = 0.36. The upper bound allows for 20 percent overshoot at the
    // band-limited edges.
    EXPECT_GT (highest, 0.36f);
    EXPECT_LT (highest, 0.36f * 1.2f);

    int high = 0;
    for (size_t i = 200; i < 3800; ++i)
        high += out[i] > 0.0f ? 1 : 0;
    // Roughly half of the 3600 settled samples are positive, so the sub is a symmetric square.
    EXPECT_NEAR (0.5f, (float) high / 3600.0f, 0.01f);
}

TEST_F (DcoFixture, MixLevels)
{
    // Each source alone, then every combination, on the same phase path.
    params.pwmMode = 1;
    params.pwmAmount = 0.3f;
    params.subVolume = 0.7f;
    const float pitch = 62.3f;
    const int length = 3000;

    enable (true, false, false);
    const auto pulseAlone = render (44100.0f, length, pitch);
    enable (false, true, false);
    const auto sawAlone = render (44100.0f, length, pitch);
    enable (false, false, true);
    const auto subAlone = render (44100.0f, length, pitch);

    struct Case
    {
        bool pulse, saw, sub;
    };
    const Case cases[] = {
        { true, true, false },
        { true, false, true },
        { false, true, true },
        { true, true, true },
    };

    for (const auto& c : cases)
    {
        enable (c.pulse, c.saw, c.sub);
        const auto mixed = render (44100.0f, length, pitch);

        for (int i = 0; i < length; ++i)
        {
            // The standalone renders: pulse x 0.9, saw x 1, sub x subVolume x 0.8 x 0.9.
            const float p = c.pulse ? pulseAlone[(size_t) i] / 0.9f : 0.0f;
            const float s = c.saw ? sawAlone[(size_t) i] : 0.0f;
            const float u = c.sub ? subAlone[(size_t) i] / 0.9f : 0.0f;

            // The mix rule: pulse plus saw, then the sub added and the sum scaled by 0.9, then a
            // further 0.9 whenever the pulse is on. With all three sources this is (u + p + s) x
            // 0.81.
            float expected = p + s;
            if (c.sub)
                expected = (u + expected) * 0.9f;
            if (c.pulse)
                expected *= 0.9f;

            // 2e-6 absorbs float rounding from the different order of operations.
            ASSERT_NEAR (expected, mixed[(size_t) i], 2e-6f)
                << "pulse " << c.pulse << " saw " << c.saw << " sub " << c.sub << " sample " << i;
        }
    }
}

TEST_F (DcoFixture, NoiseAloneAndItsFloor)
{
    enable (false, false, false);

    for (float level : { 0.0f, 0.25f, 1.0f })
    {
        params.noiseLevel = level;
        // Every Dco starts its noise at the same seed, so two voices started
        // together produce the same noise.
        NoiseState reference;
        const auto out = render (44100.0f, 1000, 60.0f);

        float largest = 0.0f;
        for (float v : out)
        {
            // The gain is the level plus 1e-10, so even level 0 leaves a noise floor of at most
            // 1e-10 rather than silence.
            EXPECT_EQ ((level + 1e-10f) * reference.signedDraw(), v);
            largest = std::max (largest, std::abs (v));
        }

        EXPECT_LE (largest, level + 1e-10f);
        // Over 1000 draws the peak must come within 10 percent of the gain, so the draws fill most
        // of the signed range.
        EXPECT_GT (largest, (level + 1e-10f) * 0.9f);
    }
}

//==============================================================================
TEST_F (DcoFixture, BandLimitingKeepsAliasesLow)
{
    // A high, non-harmonic frequency makes a naive oscillator fold many
    // harmonics back into the audible range.
    const float rate = 44100.0f;
    // About 3137.3 Hz, not a divisor of the sample rate, so aliases land between the harmonics
    // instead of on them.
    const float pitch = 69.0f + 12.0f * std::log2 (3137.3f / 440.0f);
    const int length = 4096, settle = 64;

    struct Case
    {
        const char* name;
        bool pulse, saw, sub;
    };
    const Case cases[] = { { "pulse", true, false, false }, { "saw", false, true, false }, { "sub", false, false, true } };
    params.subVolume = 1.0f;

    for (const auto& c : cases)
    {
        enable (c.pulse, c.saw, c.sub);
        Dco dco (rate, &params);
        for (int i = 0; i < settle; ++i)
            tick (dco, pitch);

        std::vector<float> out ((size_t) length);
        for (auto& v : out)
            v = tick (dco, pitch);

        // The sub runs an octave below the main oscillator, so its harmonics are multiples of half
        // the frequency.
        const double f0 = c.sub ? dco.getFrequency() * 0.5 : dco.getFrequency();

        // The same waveform without band-limiting, for comparison.
        std::vector<float> naive ((size_t) length);
        double phase = 0.0;
        for (auto& v : naive)
        {
            phase += f0 / rate;
            phase -= std::floor (phase);
            // The naive pulse is a 50 percent square at the same ±0.5 levels, and the naive saw is
            // the centred ramp.
            v = (float) (c.saw ? phase - 0.5 : (phase < 0.5 ? -0.5 : 0.5));
        }

        const double ratio = aliasToHarmonicRatio (out, f0, rate);
        const double naiveRatio = aliasToHarmonicRatio (naive, f0, rate);
        // The band-limited signal must carry under 0.5 percent of the naive version's relative
        // alias power.
        EXPECT_LT (ratio, naiveRatio * 0.005) << c.name << " " << ratio << " vs " << naiveRatio;
    }
}

TEST_F (DcoFixture, StaysFiniteAndNormalForEveryNoteRateAndExtremeSetting)
{
    struct Setting
    {
        float sign;
        int pwmMode;
        bool sweepLfo;
    };
    // The sign sets every offset to its upward or downward extreme; the last two settings also
    // sweep the LFO in pulse mode 2.
    const Setting settings[] = { { 1.0f, 0, false }, { -1.0f, 1, false }, { 1.0f, 2, true }, { -1.0f, 2, true } };

    enable (true, true, true);
    params.pwmAmount = 1.0f;
    params.subVolume = 1.0f;
    params.noiseLevel = 1.0f;
    params.dcoLfoDepth = 1.0f;
    params.bendRange = 12.0f;

    float largest = 0.0f, settled = 0.0f;
    for (float rate : sampleRates)
    {
        for (const auto& s : settings)
        {
            params.pwmMode = s.pwmMode;
            params.pitchBend = s.sign;
            // Together the key, octave, bend, fine-tune and LFO offsets reach 42.5 semitones, so
            // notes 0 to 127 span about -42.5 to 169.5.
            params.keyTranspose = (int) (12.0f * s.sign);
            params.octaveTranspose = 12.0f * s.sign;
            params.fineTune = 0.5f * s.sign;
            params.lfoValue = s.sign;
            params.lfoTriangle = s.sign;

            for (int note = 0; note < 128; ++note)
            {
                // A fresh Dco per note, so each note starts from the initial phase, noise seed and
                // start-up ramp correction.
                Dco dco (rate, &params);
                for (int i = 0; i < 600; ++i)
                {
                    if (s.sweepLfo)
                    {
                        // A fast triangle sweep moves the pitch every sample.
                        const float t = (float) (i % 64) / 32.0f;
                        // A 64-sample triangle running from -1 to 1 and back; for example t = 0.5
                        // gives 0 and t = 1.5 gives 0.
                        params.lfoTriangle = t < 1.0f ? t * 2.0f - 1.0f : 3.0f - t * 2.0f;
                        params.lfoValue = params.lfoTriangle * s.sign;
                    }

                    // The envelope alternates 0 and 1 on every sample, so under mode 0 the pulse
                    // width jumps each tick.
                    const float v = tick (dco, (float) note, (float) (i & 1));
                    ASSERT_TRUE (std::isfinite (v)) << rate << " note " << note << " sample " << i;
                    // Subnormal output would signal decaying state that slows later arithmetic.
                    ASSERT_NE (FP_SUBNORMAL, std::fpclassify (v)) << rate << " note " << note << " sample " << i;
                    largest = std::max (largest, std::abs (v));
                    // After 64 samples the start-up correction should be balanced, which is why
                    // the tighter bound below applies only to these samples.
                    if (i >= 64)
                        settled = std::max (settled, std::abs (v));
                }
            }
        }
    }
    // Until the first residuals reach the ring, the saw's ramp correction
    // (16 increments, up to 8 at half the sample rate) is not balanced.
    EXPECT_LT (largest, 10.0f);
    EXPECT_LT (settled, 4.0f);
}

// What the sound engine costs at 48 kHz. Each iteration renders one block of
// 512 samples. Counters: realtime = seconds of audio per second of CPU time;
// core = share of one core that real-time playback takes; voice_sample = CPU
// time per voice and sample.

#include "harness/EngineRig.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace harlune;
using harlune::test::EngineRig;

namespace
{
constexpr float sampleRate = 48000.0f;
constexpr int blockSize = 512;

/** A typical patch: saw, pulse and sub, a resonant filter with some
        envelope, LFO on pitch and filter, all twelve voices allowed. */
void setPatch (EngineRig& rig)
{
    const std::pair<const char*, float> patch[] = {
        { "maxpoly", 11.0f },
        { "dcopulseenabled", 1.0f },
        { "dcopwmmode", 0.5f },
        { "dcopwmvalue", 0.3f },
        { "filtercutoff", 0.55f },
        { "filterresonance", 0.6f },
        { "filterenvelopevalue", 0.4f },
        { "filtermodulationvalue", 0.2f },
        { "dcolfovalue", 0.1f },
        { "dconoisevolume", 0.05f },
        { "adsrdecay", 0.5f },
        { "adsrsustain", 0.7f },
        { "adsrrelease", 0.4f },
    };

    for (const auto& [id, value] : patch)
        rig.set (id, value);
}

void holdNotes (EngineRig& rig, int count)
{
    rig.renderBlock (1);
    for (int i = 0; i < count; ++i)
        rig.noteOn (36 + 5 * i, 0.8f);
    rig.renderBlock (blockSize * 10); // past the attack
}

void addCounters (benchmark::State& state, int voices)
{
    const double audioSeconds = blockSize / (double) sampleRate;
    state.counters["realtime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["core"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsIterationInvariantRate
                                                                   | benchmark::Counter::kInvert);
    if (voices > 0)
        state.counters["voice_sample"] = benchmark::Counter ((double) blockSize * voices,
                                                             benchmark::Counter::kIsIterationInvariantRate
                                                                 | benchmark::Counter::kInvert);
}
}

/** The voices alone: the voice manager's rendering of n sounding voices. */
static void VoiceManagerVoices (benchmark::State& state)
{
    const int voices = (int) state.range (0);
    EngineRig rig (sampleRate);
    setPatch (rig);
    holdNotes (rig, voices);

    auto& manager = rig.engine.getVoiceManager();
    const juce::ScopedLock sl (rig.lock);

    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            float left = 0.0f, right = 0.0f;
            manager.render (left, right);
            benchmark::DoNotOptimize (left);
        }
    }

    addCounters (state, voices);
}
BENCHMARK (VoiceManagerVoices)->Arg (1)->Arg (6)->Arg (12);

enum class EngineCase
{
    idle,
    twelveVoices,
    arpeggiator
};

/** The whole engine as the processor renders it: LFO, voices or
    arpeggiator, high-pass, volume and both choruses. */
static void WholeEngine (benchmark::State& state)
{
    const auto which = (EngineCase) state.range (0);
    EngineRig rig (sampleRate);
    setPatch (rig);
    rig.set ("chorus1enable", 1.0f);
    rig.set ("chorus2enable", 1.0f);

    if (which == EngineCase::arpeggiator)
    {
        rig.set ("arpenabled", 1.0f);
        rig.set ("arprate", 0.7f);
        rig.set ("arprange", 1.0f);
        rig.set ("vcamode", 1.0f); // every step takes the next voice; releases overlap
    }

    holdNotes (rig, which == EngineCase::idle ? 0 : 12);
    std::vector<float> left (blockSize), right (blockSize);

    for (auto _ : state)
    {
        rig.renderBlock (blockSize, left.data(), right.data());
        benchmark::DoNotOptimize (left.data());
    }

    addCounters (state, which == EngineCase::twelveVoices ? 12 : 0);
    state.SetLabel (which == EngineCase::idle ? "idle" : which == EngineCase::twelveVoices ? "12 voices"
                                                                                           : "arpeggiator");
}
BENCHMARK (WholeEngine)->Arg ((int) EngineCase::idle)->Arg ((int) EngineCase::twelveVoices)->Arg ((int) EngineCase::arpeggiator);

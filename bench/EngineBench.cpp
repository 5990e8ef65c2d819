// What the sound engine costs at 48 kHz. Each iteration renders one block of
// 512 samples. Counters: realtime = seconds of audio per second of CPU time;
// core = share of one core that real-time playback takes; voice_sample = CPU
// time per voice and sample. Every case runs twice: through the reference
// path (the scalar voices, nothing skipped at rest) and as the engine plays.
// The label says what played the voices there: the SIMD lanes with their
// instruction set, which HARLUNE_LANE_TARGET (portable, ssse3, sse4, avx2,
// avx512) can lower, or the scalar voices, which the engine plays where the
// best instruction set is the portable one.

#include "harness/EngineRig.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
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

enum class VoicePath
{
    scalar,
    lanes
};

/** Applies HARLUNE_LANE_TARGET once, before the first engine is built. */
void applyForcedTarget()
{
    static const bool applied = []
    {
        if (const char* forced = std::getenv ("HARLUNE_LANE_TARGET"))
        {
            const char* names[numLaneTargets] = { "portable", "ssse3", "sse4", "avx2", "avx512" };
            for (int t = 0; t < numLaneTargets; ++t)
                if (std::strcmp (forced, names[t]) == 0)
                    VoiceLanes::forceTarget (t);
        }
        return true;
    }();
    (void) applied;
}

void usePath (EngineRig& rig, VoicePath path)
{
    rig.engine.getParams().referenceRendering = path == VoicePath::scalar;
}

std::string pathLabel (EngineRig& rig, VoicePath path)
{
    const auto& lanes = rig.engine.getVoiceManager().getLanes();

    if (path == VoicePath::scalar)
        return "reference";

    return lanes.rendersInLanes() ? std::string ("lanes ") + VoiceLanes::targetName (lanes.getTarget()) : std::string ("scalar voices");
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
    const auto path = (VoicePath) state.range (1);
    applyForcedTarget();
    EngineRig rig (sampleRate);
    usePath (rig, path);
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
    state.SetLabel (pathLabel (rig, path));
}
BENCHMARK (VoiceManagerVoices)->ArgsProduct ({ { 1, 6, 12 }, { (int) VoicePath::scalar, (int) VoicePath::lanes } });

struct EngineCase
{
    const char* label;
    int voices;
    bool chorus;
    bool arpeggiator;
};

const EngineCase engineCases[] = {
    { "at rest, chorus on", 0, true, false },
    { "at rest, chorus off", 0, false, false },
    { "1 voice", 1, true, false },
    { "6 voices", 6, true, false },
    { "12 voices", 12, true, false },
    { "12 voices, chorus off", 12, false, false },
    { "arpeggiator", 12, true, true },
};

/** The whole engine as the processor renders it: LFO, voices or
    arpeggiator, high-pass, volume and (unless the case says otherwise) both
    choruses. */
static void WholeEngine (benchmark::State& state)
{
    const auto& which = engineCases[state.range (0)];
    const auto path = (VoicePath) state.range (1);
    applyForcedTarget();
    EngineRig rig (sampleRate);
    usePath (rig, path);
    setPatch (rig);
    rig.set ("chorus1enable", which.chorus ? 1.0f : 0.0f);
    rig.set ("chorus2enable", which.chorus ? 1.0f : 0.0f);

    if (which.arpeggiator)
    {
        rig.set ("arpenabled", 1.0f);
        rig.set ("arprate", 0.7f);
        rig.set ("arprange", 1.0f);
        rig.set ("vcamode", 1.0f); // every step takes the next voice; releases overlap
    }

    holdNotes (rig, which.voices);

    // At rest means settled: long enough for the high-pass to reach its
    // fixed point and the chorus lines to hold only what it gives them.
    if (which.voices == 0)
    {
        rig.renderBlock ((int) (20.0f * sampleRate));

        const bool settled = which.chorus ? rig.engine.isChorusSteady() : rig.engine.isAtRest();
        if (path == VoicePath::lanes && ! settled)
            state.SkipWithError ("the engine did not settle at rest");
    }

    std::vector<float> left (blockSize), right (blockSize);

    for (auto _ : state)
    {
        rig.renderBlock (blockSize, left.data(), right.data());
        benchmark::DoNotOptimize (left.data());
    }

    addCounters (state, which.arpeggiator ? 0 : which.voices);
    state.SetLabel (std::string (which.label) + ", " + pathLabel (rig, path));
}
BENCHMARK (WholeEngine)
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, (int) std::size (engineCases) - 1, 1),
                     { (int) VoicePath::scalar, (int) VoicePath::lanes } });

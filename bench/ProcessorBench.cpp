// What the processor's block handling costs on top of the engine: one block of
// 256 samples at 48 kHz through QelCore::processBlock against the same sound
// rendered by a bare SynthEngine::renderSample loop. Twelve voices hold a
// chord, both choruses on. Items are samples, so the two rates compare
// directly.

#include "processor/QelCore.h"
#include "harness/BareProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int chord[] = { 36, 43, 48, 52, 55, 59, 60, 64, 67, 71, 72, 76 };
constexpr int velocity = 100;

void setUpSound (harlune::ParameterStore& store)
{
    store.parametersById[ParameterIds::maxpoly]->setValueNotifyingHost (1.0f); // 12 voices
    store.parametersById[ParameterIds::chorus1enable]->setValueNotifyingHost (1.0f);
    store.parametersById[ParameterIds::chorus2enable]->setValueNotifyingHost (1.0f);
}

bool allVoicesHeld (harlune::SynthEngine& engine)
{
    for (int i = 0; i < harlune::voicesPerSet; ++i)
        if (! engine.getVoiceManager().getVoice (i).gate)
            return false;
    return true;
}
}

static void processorBlock (benchmark::State& state)
{
    harlune::QelCore core;
    core.setRateAndBufferSizeDetails (sampleRate, blockSize);
    setUpSound (core.getParameterStore());

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    core.processBlock (audio, midi); // follows the host's rate

    for (const int note : chord)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), 0);
    core.processBlock (audio, midi);

    if (! allVoicesHeld (core.getEngine()))
        state.SkipWithError ("the chord did not take all twelve voices");

    for (auto _ : state)
    {
        midi.clear();
        core.processBlock (audio, midi);
        benchmark::DoNotOptimize (audio.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

/** processBlock with no voice sounding, once everything has settled (20 s),
    chorus off or both modes on, through the reference path or the engine's
    skip at rest. core = share of one core. */
static void processorBlockAtRest (benchmark::State& state)
{
    const bool chorus = state.range (0) != 0;
    const bool reference = state.range (1) == 0;

    harlune::QelCore core;
    core.setRateAndBufferSizeDetails (sampleRate, blockSize);
    auto& store = core.getParameterStore();
    store.parametersById[ParameterIds::chorus1enable]->setValueNotifyingHost (chorus ? 1.0f : 0.0f);
    store.parametersById[ParameterIds::chorus2enable]->setValueNotifyingHost (chorus ? 1.0f : 0.0f);
    core.getSynthParams()->referenceRendering = reference;

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;

    for (int i = 0; i < (int) (20.0 * sampleRate) / blockSize; ++i)
        core.processBlock (audio, midi);

    auto& engine = core.getEngine();
    if (! reference && ! (chorus ? engine.isChorusSteady() : engine.isAtRest()))
        state.SkipWithError ("the engine did not settle at rest");

    for (auto _ : state)
    {
        midi.clear();
        core.processBlock (audio, midi);
        benchmark::DoNotOptimize (audio.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    const double audioSeconds = blockSize / sampleRate;
    state.counters["core"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsIterationInvariantRate
                                                                   | benchmark::Counter::kInvert);
    state.SetLabel (std::string (chorus ? "chorus on, " : "chorus off, ") + (reference ? "reference" : "skipping at rest"));
}

static void engineRenderLoop (benchmark::State& state)
{
    harlune::test::BareProcessor host;
    harlune::ParameterStore store (host);
    harlune::MidiOutBuffer midiOut;
    juce::CriticalSection renderLock;
    harlune::SynthEngine engine ((float) sampleRate, &midiOut, &store, renderLock);
    setUpSound (store);

    // The processor runs with flush-to-zero; so does this loop.
    juce::FloatVectorOperations::disableDenormalisedNumberSupport();

    juce::AudioBuffer<float> audio (2, blockSize);
    float* left = audio.getWritePointer (0);
    float* right = audio.getWritePointer (1);

    // As in the processor: one silent block, then the chord.
    for (int i = 0; i < blockSize; ++i)
        engine.renderSample (left + i, right + i);

    for (const int note : chord)
        engine.noteOn (note, (float) velocity * (1.0f / 127.0f));

    if (! allVoicesHeld (engine))
        state.SkipWithError ("the chord did not take all twelve voices");

    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
            engine.renderSample (left + i, right + i);
        benchmark::DoNotOptimize (left);
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

// Over repetitions the fastest run is the least disturbed by other load on
// the machine, so it is what the overhead is read from.
static double fastest (const std::vector<double>& runs)
{
    return *std::min_element (runs.begin(), runs.end());
}

BENCHMARK (processorBlock)->Unit (benchmark::kMicrosecond)->ComputeStatistics ("min", fastest);
BENCHMARK (processorBlockAtRest)->ArgsProduct ({ { 1, 0 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (engineRenderLoop)->Unit (benchmark::kMicrosecond)->ComputeStatistics ("min", fastest);

// What a new instance costs: a host creates one per track, and many at once
// when it opens a project. The preset folder already exists (as on every
// start but the first), so nothing is unpacked. heapBytes is what the heap
// holds for the instance once it is built (or for the parsed bank). The walk
// for the default program is part of every construction; the bank is parsed
// and unpacked only on a first start, which a host's plug-in scan waits for;
// a preset load is what every arrow click and program change costs. Every
// construction also looks beside the preset folder for what an unpack that
// died left behind.

#include "processor/PresetFolder.h"
#include "processor/QelCore.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace
{
size_t heapInUse()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd; // small blocks and mapped large ones
}
}

static void processorConstruction (benchmark::State& state)
{
    {
        harlune::QelCore first; // unpacks the factory bank if this HOME has none yet
    }

    size_t heapBytes = 0;
    for (auto _ : state)
    {
        const auto before = heapInUse();
        auto core = std::make_unique<harlune::QelCore>();
        heapBytes = heapInUse() - before;
        benchmark::DoNotOptimize (core.get());
    }
    state.counters["heapBytes"] = (double) heapBytes;
}
BENCHMARK (processorConstruction)->Unit (benchmark::kMillisecond);

static void processorConstructionBesideManyFiles (benchmark::State& state)
{
    // The presets moved into a folder that holds many other files (a sample
    // library): every start looks through the presets' parent for unpack
    // folders left behind, as far as its bound.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto samples = home.getChildFile ("Samples");
    for (int i = 0; i < (int) state.range (0); ++i)
        samples.getChildFile ("sample " + juce::String (i) + ".wav").create();
    {
        harlune::QelCore first;
        first.setPresetFolder (samples);
    }

    for (auto _ : state)
    {
        auto core = std::make_unique<harlune::QelCore>();
        benchmark::DoNotOptimize (core.get());
    }

    // Back to the default presets location for what runs next.
    home.getChildFile (".config").deleteRecursively();
    samples.deleteRecursively();
}
BENCHMARK (processorConstructionBesideManyFiles)->Arg (20000)->Unit (benchmark::kMillisecond);

static void presetFolderWalkForTheDefaultProgram (benchmark::State& state)
{
    harlune::QelCore core;
    const auto folder = core.getPresetFolder();

    for (auto _ : state)
        benchmark::DoNotOptimize (harlune::findDefaultProgramFile (folder));
}
BENCHMARK (presetFolderWalkForTheDefaultProgram)->Unit (benchmark::kMillisecond);

static void firstStart (benchmark::State& state)
{
    // Each round starts as on a new machine: no preset folder, no settings.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto makeNew = [&home]
    {
        home.getChildFile (".config").deleteRecursively();
    };

    for (auto _ : state)
    {
        state.PauseTiming();
        makeNew();
        state.ResumeTiming();

        harlune::QelCore core;
        benchmark::DoNotOptimize (&core);
    }
    makeNew();
}
BENCHMARK (firstStart)->Unit (benchmark::kMillisecond);

static void presetLoad (benchmark::State& state)
{
    harlune::QelCore core;
    const auto files = harlune::listPresetFiles (core);
    if (files.isEmpty())
    {
        state.SkipWithError ("no preset files");
        return;
    }

    int next = 0;
    for (auto _ : state)
    {
        core.loadPresetFile (files.getReference (next));
        next = (next + 1) % files.size();
    }
}
BENCHMARK (presetLoad)->Unit (benchmark::kMicrosecond);

static void factoryBankParse (benchmark::State& state)
{
    size_t heapBytes = 0;
    for (auto _ : state)
    {
        const auto before = heapInUse();
        const auto bank = harlune::parseFactoryBank();
        heapBytes = heapInUse() - before;
        benchmark::DoNotOptimize (bank.get());
    }
    state.counters["heapBytes"] = (double) heapBytes;
}
BENCHMARK (factoryBankParse)->Unit (benchmark::kMillisecond);

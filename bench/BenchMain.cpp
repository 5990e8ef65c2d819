// The benchmarks' entry point. Like the tests, every run gets an empty
// temporary HOME (the processor unpacks its factory bank there) and JUCE's
// message manager. Benchmark files therefore do not use BENCHMARK_MAIN.

#include "harness/EmptyHome.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    const harlune::test::EmptyHome home ("bench");
    if (! home.isReady())
        return 2;

    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

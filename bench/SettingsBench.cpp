// What one settings save costs. The editor stores its zoom at every step of
// a resize drag, on the message thread, and each save writes the settings
// file before it returns.

#include "processor/Settings.h"

#include <benchmark/benchmark.h>

static void settingsSave (benchmark::State& state)
{
    // A file as a musician's holds it: every key set.
    harlune::Settings settings;
    settings.setMidiProgramChangeDisabled (false);
    settings.setMidiOutputDisabled (true);
    settings.setTuningDirectory (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("tunings").getChildFile ("scale.tun"));
    settings.getUserSettings().setValue ("presetDirectory", juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName() + "/");

    float zoom = 1.0f;
    for (auto _ : state)
    {
        zoom = zoom == 1.0f ? 1.5f : 1.0f;
        settings.setScale (zoom);
    }
}
BENCHMARK (settingsSave)->Unit (benchmark::kMicrosecond);
